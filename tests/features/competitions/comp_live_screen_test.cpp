// The live scoring screen as a climber meets it over the program's backend and rules, with the
// organizer's changes arriving as writes to the competition: waiting until the start, the end of
// the time on the server clock, pauses, declaring being done and an organizer's unlock, the tabs,
// the jump from the map, the pages of other scoring versions and a user who never joined.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QUrl>
#include <QImage>

#include "core/widgets/network_images.h"
#include "core/theme/app_colors.h"
#include "core/utils/server_clock.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/screens/comp_live_screen.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/competitions/utils/password_hash.h"
#include "features/routes/presentation/widgets/route_photo_pager.h"
#include "platform/device/haptics.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/tab_bar.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::device::HapticCue;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Each test seeds the competition as the server, joins the user if it needs to, opens the live
// page in a program window and then alternates `advanceUi` or `settleUi` with checks. The
// organizer is never a second client: her actions are server writes through `change()`, which the
// open page has to pick up by itself.
class CompLiveScreenTest : public test::ScreenTest {
 protected:
  // The rules judge the end of the time by the server's real clock: the devices' clocks start
  // there too, and run ahead by what a test advances.
  CompLiveScreenTest() {
    // Set in the constructor, so the clock is right before `SetUp` and before anything signs in or
    // is seeded.
    fake_.setNow(QDateTime::currentDateTimeUtc());
    core::ServerClock::reset();
  }
  // The clock's estimate is static and would carry over: one test here leaves it about five
  // minutes off the device's clock.
  ~CompLiveScreenTest() override { core::ServerClock::reset(); }

  // The server's time as this device estimates it.
  QDateTime serverNow() const { return core::ServerClock::now(); }

  // competitions/c1 with three boulders (one of them incomplete); running for 30 of 60 minutes
  // unless `extra` says otherwise.
  void seed(const Map& extra = {}) {
    // Started 30 minutes ago with 60 planned, so half an hour is left. The ranking and the map are
    // both off, which leaves the page without tabs unless a test turns one on.
    Map doc{{"name", "Boulder Cup"},      {"location", "Bratislava"},
            {"creatorId", "org"},         {"creatorName", "Olga"},
            {"status", "running"},        {"scoringVersion", 2},
            {"isHiddenFromWalls", false}, {"showLiveLeaderboard", false},
            {"showMap", false},           {"startedAt", Timestamp::fromDateTime(serverNow().addSecs(-30 * 60))},
            {"durationMinutes", 60},      {"createdAt", Timestamp{1}}};
    // `insert` replaces a default of the same name. A null value replaces it as well, which is how
    // a test files a competition that has no start time.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    // The password "pw" is lower case already, so both hashes are the same. `join()` sends this
    // hash as its proof, so the two have to change together.
    QList<Write> writes{
        Write::set("competitions/c1", doc),
        Write::set("competitions/c1/private/secret", Map{{"climberPassword", "pw"},
                                                         {"climberPasswordHash", hashPassword("pw")},
                                                         {"climberPasswordHashLower", hashPassword("pw")}})};
    // Fourteen boulders, b1 to b14, make the list long enough to scroll, which the map pin test
    // relies on. Only b3 is incomplete. The pins stand in a row from x = 0.05 to 14 * 0.05 = 0.70,
    // all inside the map.
    for (int i = 1; i <= 14; ++i)
      writes << Write::set(QStringLiteral("competitions/c1/boulders/b%1").arg(i),
                           Map{{"name", QStringLiteral("Boulder %1").arg(i)},
                               {"order", i - 1},
                               {"competitionId", "c1"},
                               {"creatorId", "org"},
                               {"mapX", 0.05 * i},
                               {"mapY", 0.5},
                               {"incomplete", i == 3}});
    serverWrite(writes);
  }
  // Merges, so the fields not named keep their values. A field is cleared by passing a null value,
  // as the resume after a pause does with `pausedAt`.
  void change(const Map& fields) { serverWrite({Write::setMerge("competitions/c1", fields)}); }
  // Writes the participant directly, without going through the gate. The display name is "Ada"
  // whatever the `uid`.
  void join(const QString& uid) {
    serverWrite({Write::set("competitions/c1/participants/" + uid,
                            Map{{"uid", uid}, {"displayName", "Ada"}, {"joinProof", hashPassword("pw")}})});
  }
  // Reads the server's copy, not the device's, so a result that is still waiting to be sent does
  // not show here. Empty means that no scorecard was stored.
  std::optional<platform::docdb::Document> scorecard(const QString& uid) {
    return serverDocument("competitions/c1/scorecards/" + uid);
  }

  CompLiveBody* body(test::ProgramWindow& w) { return w.find<CompLiveBody>("compLiveBody"); }
  bool shows(test::ProgramWindow& w, const char* name) { return w.find(QString::fromLatin1(name)) != nullptr; }
  // b1 stands for all the tiles. The answer is also false when its tile is not built, for example
  // while another tab or the waiting page is shown.
  bool tilesEnabled(test::ProgramWindow& w) {
    auto* tile = w.find<BoulderLiveTile>("boulderLiveTile_b1");
    return tile && tile->inputs().enabled;
  }
  // The newest visible button of that name (a dialog's).
  QPushButton* dialogButton(const char* name) {
    // Dialogs may be windows of their own, so every top-level widget is searched. Of several
    // visible matches the last one found wins; null means none is visible, which the tests use to
    // check that a dialog has closed.
    QPushButton* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QPushButton* b : top->findChildren<QPushButton*>(QString::fromLatin1(name)))
        if (b->isVisible()) found = b;
    return found;
  }
};

TEST_F(CompLiveScreenTest, AScheduledCompetitionWaitsAndTurnsIntoScoringWhenTheOrganizerStarts) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The null start time replaces the default of half an hour ago, so nothing in the document
  // suggests a running clock.
  seed({{"status", "scheduled"}, {"startedAt", platform::docdb::Value()}});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  ASSERT_NE(body(window), nullptr) << window.router()->location().toStdString();
  EXPECT_TRUE(shows(window, "compLiveWaiting"));
  EXPECT_EQ(window.find<QLabel>("compLiveWaitingText")->text(),
            "You're in! The screen switches automatically when the organizer starts the competition.");
  EXPECT_FALSE(shows(window, "compLiveTabs"));
  EXPECT_FALSE(shows(window, "compLiveCountdown"));
  EXPECT_FALSE(shows(window, "compLiveFinish"));
  EXPECT_TRUE(shows(window, "compLiveSyncChip"));
  EXPECT_TRUE(devices_.wakeLock->isEnabled()) << "the display stays awake while the body is open";
  test::renderToPng(window.topPage(), "comp_live_waiting", 420, 800);
  // Two seconds are also what the scoring below needs to bring its card to the server, so a card
  // made too early would be there by now.
  advanceUi(2s);
  EXPECT_FALSE(scorecard(uid).has_value()) << "no scorecard before the start";

  // Only the document changes; the window is neither reopened nor touched, so the page must switch
  // by listening.
  change({{"status", "running"}, {"startedAt", Timestamp::fromDateTime(serverNow())}});
  settleUi();
  EXPECT_FALSE(shows(window, "compLiveWaiting"));
  EXPECT_TRUE(shows(window, "compLiveCountdown"));
  EXPECT_TRUE(shows(window, "compLiveFinish"));
  EXPECT_TRUE(tilesEnabled(window));
  EXPECT_EQ(window.find("boulderLiveTile_b3"), nullptr) << "incomplete boulders are left out";
  test::renderToPng(window.topPage(), "comp_live_running", 420, 800);

  // Scoring creates the scorecard.
  ASSERT_TRUE(window.press("compTileFailedPlus"));
  // The result is not on the server at once; this lets the delayed save go out.
  advanceUi(2s);
  const auto card = scorecard(uid);
  ASSERT_TRUE(card.has_value());
  // The press took the first tile, b1, and one tap on its plus makes the failed count "f" 1.
  EXPECT_EQ(card->data.value("results").toMap().value("b1").toMap().value("f").toInt(), 1);

  // Leaving the page lets the display sleep again.
  window.router()->go("/home");
  // The old page has to be taken down before its hold on the display can be checked.
  settleUi();
  EXPECT_FALSE(devices_.wakeLock->isEnabled());
}

TEST_F(CompLiveScreenTest, ThePlannedEndOnTheServerClockLocksTheTilesWithoutAnyInput) {
  // This device's clock is 5 minutes behind the server's; the scorecard's first answer teaches the
  // screen the difference.
  fake_.setNow(QDateTime::currentDateTimeUtc().addSecs(-5 * 60));
  const QString uid = signInAs("Ada", "ada@example.org");
  // Taken from the real clock, because `serverNow()` would still give this device's time, five
  // minutes behind, until an answer has taught it the difference.
  const QDateTime server = QDateTime::currentDateTimeUtc();
  seed({{"startedAt", Timestamp::fromDateTime(server.addSecs(-59 * 60))}});  // one minute left
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  ASSERT_NE(body(window), nullptr);
  // Five minutes are 300000 ms. The 3 s of tolerance take up the real time that passes between
  // setting the clock and the server's answer.
  EXPECT_NEAR(double(core::ServerClock::offset().count()), 5 * 60 * 1000, 3000);
  EXPECT_TRUE(tilesEnabled(window));
  // 57 of the remaining 60 seconds: still open. The next step brings the total to 60.5 s, just
  // past the end, and no input or write happens in between, so the page's own timer has to do the
  // locking.
  advanceUi(57s);
  EXPECT_TRUE(tilesEnabled(window));
  EXPECT_FALSE(shows(window, "compLiveTimeUp"));
  advanceUi(3500ms);
  EXPECT_FALSE(tilesEnabled(window));
  EXPECT_TRUE(shows(window, "compLiveTimeUp"));
  EXPECT_EQ(window.find<QLabel>("compLiveTimeUpText")->text(),
            "Time is up. Your results are saved, no more changes are possible.");
  EXPECT_FALSE(shows(window, "compLiveFinish"));
  test::renderToPng(window.topPage(), "comp_live_time_up", 420, 800);

  // A pause after the end shows the pause, not the end of the time.
  change({{"pausedAt", Timestamp::fromDateTime(serverNow())}});
  settleUi();
  // The competition is both paused and past its end here, and the pause wins. The tiles stay
  // locked either way.
  EXPECT_TRUE(shows(window, "compLivePaused"));
  EXPECT_FALSE(shows(window, "compLiveTimeUp"));
  EXPECT_FALSE(tilesEnabled(window));
  test::renderToPng(window.topPage(), "comp_live_paused", 420, 800);

  // Resumed with ten more minutes: the timer is armed for the new end.
  change(
      {{"pausedAt", platform::docdb::Value()}, {"startedAt", Timestamp::fromDateTime(serverNow().addSecs(-50 * 60))}});
  // Started 50 minutes ago with 60 planned gives ten minutes. The earlier end has already fired,
  // so a timer that was not armed again would leave the tiles open below.
  settleUi();
  EXPECT_FALSE(shows(window, "compLivePaused"));
  EXPECT_TRUE(tilesEnabled(window));
  EXPECT_TRUE(shows(window, "compLiveFinish"));
  // The 200 ms take the clock just past the new end.
  advanceUi(10min + 200ms);
  EXPECT_FALSE(tilesEnabled(window));
  EXPECT_TRUE(shows(window, "compLiveTimeUp"));
}

TEST_F(CompLiveScreenTest, WithOvertimeNothingHappensAtThePlannedEnd) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // One minute is left of the planned time, and the two minutes below go one minute beyond it. The
  // same data without `overtime` would lock the tiles.
  seed({{"overtime", true}, {"startedAt", Timestamp::fromDateTime(serverNow().addSecs(-59 * 60))}});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  advanceUi(2min);
  EXPECT_TRUE(tilesEnabled(window));
  EXPECT_FALSE(shows(window, "compLiveTimeUp"));
  EXPECT_TRUE(shows(window, "compLiveFinish"));
  EXPECT_TRUE(shows(window, "compLiveCountdown"));
}

TEST_F(CompLiveScreenTest, APlannedEndInThePastShowsTheTimeUpStateAtOnce) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // Two hours ago with 60 minutes planned: the end passed an hour before the page opens, so there
  // is no moment of ending for a timer to wait for.
  seed({{"startedAt", Timestamp::fromDateTime(serverNow().addSecs(-2 * 3600))}});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  EXPECT_TRUE(shows(window, "compLiveTimeUp"));
  EXPECT_FALSE(tilesEnabled(window));
  // Longer than the two seconds in which the other tests see a scorecard stored, so its absence
  // means that none was sent.
  advanceUi(3s);
  EXPECT_FALSE(scorecard(uid).has_value()) << "no scorecard is made once scoring closed";
}

TEST_F(CompLiveScreenTest, IAmDoneWaitsThreeSecondsThenLocksUntilTheOrganizerUnlocks) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seed();
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  ASSERT_TRUE(window.press("compLiveFinish"));
  // The dialog's button is looked up over all the windows, since it need not be inside the page.
  QPushButton* confirm = dialogButton("compFinishConfirm");
  ASSERT_NE(confirm, nullptr);
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_EQ(confirm->text(), "Wait 3 s");
  test::renderToPng(window.topPage()->window(), "comp_live_finish_dialog", 420, 800);

  // Cancelling changes nothing.
  QTest::mouseClick(dialogButton("compFinishCancel"), Qt::LeftButton);
  settleUi();
  // Only visible buttons are found, so null means the dialog is gone.
  EXPECT_EQ(dialogButton("compFinishConfirm"), nullptr);
  EXPECT_TRUE(tilesEnabled(window));

  ASSERT_TRUE(window.press("compLiveFinish"));
  // Looked up again, because the earlier pointer belongs to the cancelled dialog. The count also
  // starts over at 3, whatever had run down before.
  confirm = dialogButton("compFinishConfirm");
  ASSERT_NE(confirm, nullptr);
  // One second per turn: 3 becomes 2, then 1. The click in each turn must not close the dialog,
  // and the third second, after the loop, enables the button.
  for (const char* text : {"Wait 2 s", "Wait 1 s"}) {
    advanceUi(1s);
    EXPECT_EQ(confirm->text(), text);
    QTest::mouseClick(confirm, Qt::LeftButton);  // still disabled: ignored
    settleUi();
    EXPECT_NE(dialogButton("compFinishConfirm"), nullptr);
  }
  advanceUi(1s);
  EXPECT_EQ(confirm->text(), "Yes, I'm done");
  EXPECT_TRUE(confirm->isEnabled());
  // Cleared so that the list holds just what the confirming tap causes; the comparison below
  // allows exactly one cue.
  devices_.haptics->performed.clear();
  QTest::mouseClick(confirm, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(devices_.haptics->performed, QList<HapticCue>{HapticCue::heavyImpact});
  // The page locks as soon as the tap is handled. The server's copy is checked only after the two
  // seconds that follow.
  EXPECT_TRUE(shows(window, "compLiveLocked"));
  EXPECT_FALSE(tilesEnabled(window));
  EXPECT_FALSE(shows(window, "compLiveFinish"));
  advanceUi(2s);
  // Checked first because the next line reads through the optional, which must not be empty.
  ASSERT_TRUE(scorecard(uid).has_value());
  EXPECT_TRUE(scorecard(uid)->data.value("finished").toBool());
  test::renderToPng(window.topPage(), "comp_live_locked", 420, 800);

  // The organizer unlocks the scorecard: the controls come back while scoring is open.
  advanceUi(5s);
  serverWrite({Write::setMerge("competitions/c1/scorecards/" + uid,
                               Map{{"finished", false}, {"updatedAt", Timestamp::fromDateTime(serverNow())}})});
  settleUi();
  EXPECT_FALSE(shows(window, "compLiveLocked"));
  EXPECT_TRUE(tilesEnabled(window));
  EXPECT_TRUE(shows(window, "compLiveFinish"));
}

TEST_F(CompLiveScreenTest, ARefusedScorecardShowsTheRedChipAndTheBannerAndBothSendAgain) {
  // This device's clock is two hours behind: the screen thinks half an hour is left, while the
  // server closed scoring long ago and refuses every write.
  const QDateTime server = QDateTime::currentDateTimeUtc();
  // By the server the competition began 150 minutes ago and ended 90 minutes ago. The device, 120
  // minutes behind, sees only 30 of the 60 minutes gone and keeps the tiles open.
  fake_.setNow(server.addSecs(-2 * 3600));
  const QString uid = signInAs("Ada", "ada@example.org");
  seed({{"startedAt", Timestamp::fromDateTime(server.addSecs(-150 * 60))}});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  ASSERT_TRUE(tilesEnabled(window));
  ASSERT_TRUE(window.press("compTileFailedPlus"));
  // The error state comes after repeated refusals, so the loop waits in steps of a second and
  // stops as soon as the banner is there, after 40 s at most. A fixed wait would tie the test to
  // the exact delays between attempts.
  for (int i = 0; i < 40 && !shows(window, "compLiveSyncProblem"); ++i) advanceUi(1s);
  ASSERT_TRUE(shows(window, "compLiveSyncProblem")) << "the refusals end in the error state";
  QWidget* chip = window.find("compLiveSyncChip");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->toolTip(), "Results can't be sent \u2013 tap to retry");
  EXPECT_EQ(window.find<QLabel>("compLiveSyncProblemText")->text(),
            "Results could not be sent yet. They are safe on the phone, try again.");
  // The tap lives only on the device: the server refused it each time and stored nothing.
  EXPECT_FALSE(scorecard(uid).has_value());
  test::renderToPng(window.topPage(), "comp_live_sync_error", 420, 800);

  // "Try again" sends at once: the failures start over, so the next refusal is not yet an error.
  ASSERT_TRUE(window.press("compLiveSyncRetry"));
  settleUi();
  // The banner goes although nothing was accepted, because the count of failures starts again.
  EXPECT_FALSE(shows(window, "compLiveSyncProblem"));
  EXPECT_NE(window.find("compLiveSyncChip")->toolTip(), "Results can't be sent \u2013 tap to retry");
  // The refusals have to build up once more before the chip's own retry can be tried from the
  // error state.
  for (int i = 0; i < 40 && !shows(window, "compLiveSyncProblem"); ++i) advanceUi(1s);
  ASSERT_TRUE(shows(window, "compLiveSyncProblem"));

  // So does a tap on the chip, which also explains how results are saved.
  ASSERT_TRUE(window.press("compLiveSyncChip"));
  settleUi();
  EXPECT_FALSE(shows(window, "compLiveSyncProblem"));
  // The dialog names the state the chip had when it was tapped. The retry has already begun, so
  // the banner is gone while the text still tells of the failure.
  auto* now = window.find<QLabel>("compSyncHowNow");
  ASSERT_NE(now, nullptr) << "the dialog explains";
  EXPECT_EQ(now->text(), "Now: Results can't be sent \u2013 tap to retry");
  test::renderToPng(window.topPage()->window(), "comp_live_sync_dialog", 420, 800);
  ASSERT_NE(dialogButton("compSyncHowOk"), nullptr);
  QTest::mouseClick(dialogButton("compSyncHowOk"), Qt::LeftButton);
  settleUi();
  EXPECT_EQ(window.find("compSyncHowNow"), nullptr);
}

TEST_F(CompLiveScreenTest, TabsFollowTheFlagsAndTheFinalResultsComeFirstOnceEnded) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // With the ranking and the map both off, the boulders are the one page left, and a bar with a
  // single tab is not shown.
  seed();
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  EXPECT_FALSE(shows(window, "compLiveTabs")) << "no ranking, no map: only the boulders";
  EXPECT_TRUE(shows(window, "compLiveBoulderList"));

  change({{"showLiveLeaderboard", true}});
  settleUi();
  ASSERT_TRUE(shows(window, "compLiveTabs"));
  EXPECT_EQ(body(window)->currentTab(), CompLiveTab::boulders);
  auto* bar = window.find<platform::ui::TabBar>("compLiveTabs");
  // Index 1 is the ranking, as the boulders come first while the competition runs.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  settleUi();
  EXPECT_EQ(body(window)->currentTab(), CompLiveTab::ranking);
  EXPECT_TRUE(shows(window, "compLiveRanking"));

  // The live ranking is switched off in the same write, which shows that the final results do not
  // depend on that flag.
  change({{"status", "finished"}, {"showLiveLeaderboard", false}});
  settleUi();
  ASSERT_TRUE(shows(window, "compLiveTabs"));
  // The order turns round at the end: the ranking moves from index 1 to index 0. A test that
  // clicks tabs by index has to know the status first.
  EXPECT_EQ(body(window)->liveState().tabs, (QList<CompLiveTab>{CompLiveTab::ranking, CompLiveTab::boulders}));
  EXPECT_EQ(body(window)->currentTab(), CompLiveTab::ranking) << "the final results first";
  EXPECT_TRUE(shows(window, "compLiveRanking"));
  EXPECT_FALSE(shows(window, "compLiveSyncChip"));
  EXPECT_FALSE(shows(window, "compLiveFinish"));
  EXPECT_FALSE(shows(window, "compLiveCountdown"));
  test::renderToPng(window.topPage(), "comp_live_final", 420, 800);
}

TEST_F(CompLiveScreenTest, AMapPinShowsItsTileOutlinedForTwoAndAHalfSeconds) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The ranking stays off, so the map is the second tab, at index 1, where `tapPin` clicks.
  seed({{"showMap", true}, {"mapImageUrl", "file:///nowhere.png"}});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  CompLiveBody* live = body(window);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->liveState().tabs, (QList<CompLiveTab>{CompLiveTab::boulders, CompLiveTab::map}));
  auto* bar = window.find<platform::ui::TabBar>("compLiveTabs");
  ASSERT_NE(bar, nullptr);
  // Goes by the map tab each time, because a tap on a pin leads back to the boulders. A failed
  // ASSERT in here ends only the lambda, not the test.
  const auto tapPin = [&](const char* boulder) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    settleUi();
    ASSERT_EQ(live->currentTab(), CompLiveTab::map);
    ASSERT_EQ(window.find(QStringLiteral("comp_map_pin_") + boulder) != nullptr, true) << boulder;
    ASSERT_EQ(window.find(QStringLiteral("comp_map_pin_b3")), nullptr) << "incomplete boulders have no pin";
    QTest::mouseClick(window.find(QStringLiteral("comp_map_pin_") + boulder), Qt::LeftButton);
    settleUi();
  };
  platform::ui::LazyList* list = live->boulderList()->list();
  // Starting at the top makes the later check for a position above 0 proof that the list scrolled.
  EXPECT_EQ(list->position(), 0);
  devices_.haptics->performed.clear();
  tapPin("b12");
  // `tapPin` also clicks the tab bar, so exactly one cue is allowed for the tab and the pin
  // together.
  EXPECT_EQ(devices_.haptics->performed.count(HapticCue::selectionClick), 1);
  EXPECT_EQ(live->currentTab(), CompLiveTab::boulders) << "the pin leads to the boulders";
  EXPECT_EQ(live->highlighted(), "b12");
  // The list builds its tiles lazily and b12 lies far down, so finding the tile at all shows that
  // the list moved towards it.
  auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b12");
  ASSERT_NE(tile, nullptr) << "the list scrolled until the tile was built";
  EXPECT_TRUE(tile->inputs().highlighted);
  advanceUi(400ms);
  EXPECT_GT(list->position(), 0);
  // The tile's rectangle is put into the list's coordinates, where overlapping the list's own
  // rectangle means being in view, even if only partly.
  const QRect shown = QRect(tile->mapTo(list, QPoint(0, 0)), tile->size());
  EXPECT_TRUE(list->rect().intersects(shown)) << "the tile is in view";
  test::renderToPng(window.topPage(), "comp_live_highlight", 420, 800);

  // A second tap within the time moves the outline and starts the time again.
  advanceUi(1600ms);
  tapPin("b2");
  // The first outline would have run out 2.5 s after its tap. The second tap came about 2 s after
  // the first, so about 4 s have passed by now, and b2 is still outlined only because the time
  // started again.
  advanceUi(2s);
  EXPECT_EQ(live->highlighted(), "b2");
  EXPECT_FALSE(tile->inputs().highlighted);
  advanceUi(400ms);
  EXPECT_EQ(live->highlighted(), std::nullopt);
}

TEST_F(CompLiveScreenTest, OtherScoringVersionsShowTheUpdatePageOrTheReadOnlyRanking) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // Version 2 is the one that the scoring page handles: 3 is newer and asks for an update, 1 is
  // older and shows the ranking alone.
  seed({{"scoringVersion", 3}});
  {
    // In a block of its own, so this window is closed before the competition changes and the next
    // one opens.
    test::ProgramWindow window(*this, "/competitions/c1/live", 420);
    settleUi();
    auto* screen = window.find<CompLiveScreen>("compLiveScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), "update");
  }
  for (const char* status : {"running", "finished"}) {
    change({{"scoringVersion", 1}, {"status", status}});
    test::ProgramWindow window(*this, "/competitions/c1/live", 420);
    settleUi();
    auto* screen = window.find<CompLiveScreen>("compLiveScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), "legacy") << status;
    EXPECT_NE(window.first<CompLeaderboardView>(), nullptr) << status;
    // Compares two truths: the read-only note has to be there while the competition runs and has
    // to be missing once it is finished.
    EXPECT_EQ(shows(window, "compLegacyReadOnly"), QString(status) == "running") << status;
    EXPECT_FALSE(shows(window, "compLiveFinish")) << status;
    test::renderToPng(window.topPage(), QStringLiteral("comp_live_legacy_") + status, 420, 700);
  }
  EXPECT_FALSE(scorecard(uid).has_value());
}

TEST_F(CompLiveScreenTest, AUserWhoNeverJoinedIsSentToTheGateAndNoScorecardIsStored) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // There is no `join()` here, so the competition exists and runs but holds no participant for
  // this user.
  seed();
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  // Ten seconds are enough for a save or a refusal to show, so the checks below also cover a write
  // sent behind the gate.
  advanceUi(10s);
  EXPECT_EQ(window.router()->location(), "/competitions/c1/gate");
  EXPECT_NE(window.find("compGatePassword"), nullptr);
  EXPECT_FALSE(scorecard(uid).has_value());
  EXPECT_EQ(window.find("compLiveSyncProblem"), nullptr);
}

// The screen in both themes, in Slovak and Russian, on a narrow and a wide window: pictures for a
// person to look at, each with the theme's background and the red finish button where they belong.
TEST_F(CompLiveScreenTest, RendersInBothThemesAndLanguagesAtTwoWidths) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seed({{"showLiveLeaderboard", true}});
  join(uid);
  // Two languages, two themes and two widths make eight pictures. `where` names the combination in
  // each failure, since the checks are the same for all.
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        // The account keeps the look chosen last; each picture starts from its own.
        serverWrite({Write::setMerge(QStringLiteral("userPrefs/") + uid,
                                     Map{{"display", Map{{"theme", dark ? "dark" : "light"}}}})});
        test::ProgramWindow window(*this, "/competitions/c1/live", width, language, dark);
        settleUi();
        const std::string where = std::string(language) + (dark ? " dark " : " light ") + std::to_string(width);
        CompLiveBody* live = body(window);
        ASSERT_NE(live, nullptr) << where;
        EXPECT_TRUE(shows(window, "compLiveTabs")) << where;
        const QString name = QStringLiteral("comp_live_%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width);
        const QString picture = test::renderToPng(window.topPage(), name, width, 900);
        ASSERT_FALSE(picture.isEmpty()) << where;
        // Read from the page itself, so the expected colour follows the theme of this turn.
        const QColor background = core::AppColorsX::col(live).background;
        QWidget* finish = window.find("compLiveFinish");
        ASSERT_NE(finish, nullptr) << where;
        // The strip beside the button is the page's own background.
        const QRect beside(finish->parentWidget()->mapTo(window.topPage(), QPoint(0, 0)),
                           QSize(12, finish->parentWidget()->height()));
        // The strip is the first 12 pixels of the button's parent, over its full height. Taking
        // the most frequent colour keeps a few odd pixels from deciding.
        EXPECT_TRUE(test::coloursNear(test::mostFrequentColour(picture, beside), background, 6)) << where;
        const QRect button(finish->mapTo(window.topPage(), QPoint(0, 0)), finish->size());
        // The label's pixels are fewer than the fill's, so the most frequent colour is the
        // button's own. The red is the same in both themes.
        EXPECT_TRUE(test::coloursNear(test::mostFrequentColour(picture, button), QColor(0xEF, 0x44, 0x44), 6)) << where;
      }
}

// Landscape photos of 800 x 600, each given on the event loop's next turn.
class LandscapePhotos final : public core::ImageLoader {
 public:
  // Answers after returning, as a real download would, so the tile is first laid out without its
  // photo. The lambda shares the completer, which would otherwise be gone when the timer fires.
  // The address and the wanted size are ignored.
  platform::async::Task<QImage> load(const QUrl&, int) override {
    auto done = std::make_shared<platform::async::Completer<QImage>>();
    QTimer::singleShot(0, [done] {
      QImage image(800, 600, QImage::Format_RGB32);
      image.fill(Qt::darkGreen);
      done->complete(image);
    });
    return done->future();
  }
  void evict(const QUrl&) override {}
};

// The first tile's photo, a landscape one: it is as high as its width gives it, and the controls
// follow it at once.
TEST_F(CompLiveScreenTest, TheFirstTilesPhotoTakesItsHeightAndTheControlsFollowIt) {
  // Comes before the window is opened, so the tile's first request already goes to this loader.
  loadImagesWith(std::make_shared<LandscapePhotos>());
  const QString uid = signInAs("Ada", "ada@example.org");
  seed();
  // Merged into the b1 that `seed()` wrote, so it has to come after it; the name, order and map
  // position stay.
  serverWrite({Write::setMerge("competitions/c1/boulders/b1",
                               Map{{"photoUrls", platform::docdb::Array{"https://files/wall.jpg"}}})});
  join(uid);
  test::ProgramWindow window(*this, "/competitions/c1/live", 420);
  settleUi();
  advanceUi(1s);
  auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b1");
  ASSERT_NE(tile, nullptr);
  auto* photos = tile->findChild<routes::RoutePhotoPager*>();
  auto* failed = tile->findChild<QWidget*>("compTileFailed");
  ASSERT_TRUE(photos && failed);
  // 800 x 600 is 4 : 3, so a strip 380 wide should be 285 high. The 2 pixels allow for rounding.
  EXPECT_NEAR(photos->height(), photos->width() * 3 / 4, 2) << photos->width();
  // Both edges are mapped into the tile's coordinates: the top of the controls minus the bottom of
  // the photo is the gap between them.
  const int below = failed->mapTo(tile, QPoint(0, 0)).y() - photos->mapTo(tile, QPoint(0, photos->height())).y();
  EXPECT_LE(below, 16) << "blank between the photo and the controls";
  // The picture fills the strip to its bottom.
  const QImage shot = photos->grab().toImage();
  // The photo is one plain green, so equal colours 12 pixels from the top and 12 from the bottom
  // mean that it covers both ends. An empty band below it would show another colour.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 12), shot.pixelColor(shot.width() / 2, 12));
  test::renderToPng(window.topPage()->window(), "comp_live_first_tile_photo", 420, 800);
}

}  // namespace
}  // namespace dorv::competitions
