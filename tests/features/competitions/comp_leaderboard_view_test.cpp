// The ranking as climbers and spectators see it, the refresh line's count on the server clock and
// the countdown bar of the live screen.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>

#include "core/localization/app_localizations_x.h"
#include "core/utils/server_clock.h"
#include "l10n/app_localizations.h"
#include "features/competitions/presentation/screens/comp_watch_screen.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/competitions/presentation/widgets/countdown_timer_bar.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// The time left is rounded up to whole seconds: 2500 ms after a boundary leaves 2500 ms and gives
// 3, and 4001 ms leaves 999 ms and gives 1. On a boundary the answer is 5, so 0 is not shown.
TEST(SecondsToNextRefreshTest, CountsDownToTheNextMultipleOfFiveSeconds) {
  const QDateTime boundary = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0), Qt::UTC);
  const struct {
    qint64 afterMs;
    int seconds;
  } cases[] = {{0, 5}, {1, 5}, {999, 5}, {1000, 4}, {2500, 3}, {4000, 1}, {4001, 1}, {4999, 1}, {5000, 5}};
  for (const auto& c : cases) EXPECT_EQ(secondsToNextRefresh(boundary.addMSecs(c.afterMs)), c.seconds) << c.afterMs;
}

// Fractions of a second are dropped, so 999 ms reads 00:00. The hour has no leading zero and
// appears only when it is not zero: 3725 s is 1 h, 2 min and 5 s, or 1:02:05. A negative span is
// written as its positive form behind U+2212, the minus sign, not a hyphen.
TEST(CountdownFormatTest, HoursOnlyWhenThereAreAny) {
  const struct {
    std::chrono::milliseconds span;
    const char* text;
  } cases[] = {
      {3725s, "1:02:05"}, {3600s, "1:00:00"}, {59s, "00:59"},         {61s, "01:01"},
      {0s, "00:00"},      {999ms, "00:00"},   {-150s, "\u221202:30"}, {-3725s, "\u22121:02:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatCountdown(c.span), QString::fromUtf8(c.text)) << c.text;
}

class CountdownTimerBarTest : public ::testing::Test {
 protected:
  // The server clock is shared by the whole process, so it is reset before each test. The body
  // runs after the members are built, when the fake scheduler is already the default.
  CountdownTimerBarTest() { core::ServerClock::reset(); }
  QString label(const CountdownTimerBar& bar) { return bar.findChild<QLabel*>("countdownLabel")->text(); }
  // Looks the texts up through the bar itself, so the expected label is in whatever language the
  // bar uses.
  const l10n::AppLocalizations& l(const CountdownTimerBar& bar) { return core::l10nOf(&bar); }
  QString time(const CountdownTimerBar& bar) { return bar.findChild<QLabel*>("countdownTime")->text(); }
  // Must stay above use_, which holds a reference to it and has to be destroyed first.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler use_{fake_};
};

TEST_F(CountdownTimerBarTest, WithoutOvertimeItStopsAtTheFirstTickUnderOneSecond) {
  // The extra half second shows the truncation: 61.5 s reads 01:01. One second later 60.5 s reads
  // 01:00 and is already red, so the colour follows the whole seconds shown and not the exact
  // span.
  CountdownTimerBar bar(fake_.now().addMSecs(61'500), false);
  EXPECT_EQ(time(bar), "01:01");
  EXPECT_EQ(label(bar), l(bar).compTimeLeft());
  EXPECT_EQ(bar.colour(), QColor::fromRgba(0xFF1769CC));
  fake_.advance(1s);
  EXPECT_EQ(time(bar), "01:00");
  EXPECT_EQ(bar.colour(), QColor::fromRgba(0xFFEF4444)) << "the last minute is red";
  fake_.advance(60s);  // 0.5 s left
  EXPECT_EQ(time(bar), "00:00");
  EXPECT_EQ(label(bar), l(bar).compTimeUp());
  EXPECT_EQ(bar.phase(), CountdownTimerBar::Phase::timeUp);
  EXPECT_NE(bar.colour(), QColor::fromRgba(0xFFEF4444));
  EXPECT_FALSE(bar.isTicking());
  // A stopped bar must not slip below zero when the clock runs on.
  fake_.advance(10s);
  EXPECT_EQ(time(bar), "00:00");
}

TEST_F(CountdownTimerBarTest, InOvertimeItCountsOnBelowZero) {
  // The end lies 150 s in the past and overtime is allowed, so the bar starts at minus 2:30. After
  // two more seconds it is at minus 152 s, or 2:32, and it keeps ticking.
  CountdownTimerBar bar(fake_.now().addSecs(-150), true);
  EXPECT_EQ(time(bar), "\u221202:30");
  EXPECT_EQ(label(bar), l(bar).compOvertimeLabel());
  EXPECT_EQ(bar.colour(), QColor::fromRgba(0xFFEF4444));
  fake_.advance(2s);
  EXPECT_EQ(time(bar), "\u221202:32");
  EXPECT_TRUE(bar.isTicking());
}

TEST_F(CountdownTimerBarTest, AFixedMomentStandsStillAndNewInputsRestartTheCount) {
  const QDateTime pausedAt = fake_.now();
  // The third argument is the moment to count from instead of the clock. The end is 90 s after it,
  // so the bar reads 01:30 however far the clock moves.
  CountdownTimerBar bar(pausedAt.addSecs(90), false, pausedAt);
  fake_.advance(5s);
  EXPECT_EQ(time(bar), "01:30");
  // Resumed: the planned end moved by the pause, counted on the clock again.
  bar.setInputs(fake_.now().addSecs(90), false, std::nullopt);
  // The new end is 90 s from the present clock and no fixed moment is given, so one second brings
  // the bar to 01:29.
  fake_.advance(1s);
  EXPECT_EQ(time(bar), "01:29");
  // Stopped at the end, then given more time: it ticks again.
  fake_.advance(100s);
  // Only 89 s were left before the clock moved by 100 s, and overtime was not allowed, so the bar
  // has stopped by itself.
  EXPECT_FALSE(bar.isTicking());
  // New inputs have to start the ticking again; otherwise the bar would show 00:30 and stand
  // still.
  bar.setInputs(fake_.now().addSecs(30), true, std::nullopt);
  EXPECT_TRUE(bar.isTicking());
  EXPECT_EQ(time(bar), "00:30");
}

// The helpers are public because the case table further down calls them through a reference to
// this class. A test body is a member of a derived class and could not reach protected members
// that way.
class CompWatchScreenTest : public test::ScreenTest {
 public:
  void seedCompetition(const Map& extra = {}) {
    Map doc{{"name", "Boulder Cup"}, {"creatorId", "org"},         {"status", "running"},
            {"scoringVersion", 2},   {"isHiddenFromWalls", false}, {"createdAt", Timestamp{1}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/c1", doc)});
  }
  // The other figures are derived from the tops: 3 tops give 4 zones, 6 attempts to top and 3
  // attempts to zone. The rank is passed in and not worked out, so a test can set up shared
  // places.
  static Map entry(const QString& uid, const QString& name, int rank, int tops, bool finished = false) {
    return Map{{"u", uid},
               {"n", name},
               {"r", rank},
               {"tops", tops},
               {"zones", tops + 1},
               {"attemptsToTop", tops * 2},
               {"attemptsToZone", tops},
               {"f", finished}};
  }
  // Each call writes all the fields of the live board, flags included, so a later call with the
  // defaults also takes back an earlier final or hidden. The time is a local one, which is why the
  // screen can be expected to show 14:05:09 in any time zone.
  void seedBoard(const Array& entries, bool isFinal = false, bool hidden = false) {
    serverWrite(
        {Write::set("competitions/c1/leaderboard/live",
                    Map{{"entries", entries},
                        {"final", isFinal},
                        {"hidden", hidden},
                        {"updatedAt", Timestamp::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(14, 5, 9)))}})});
  }
  static QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    // Visibility is judged relative to root, so the labels of a part the screen has hidden are
    // left out even though they still exist in the tree.
    for (QLabel* label : root->findChildren<QLabel*>(name))
      if (label->isVisibleTo(root)) out.append(label->text());
    return out;
  }
};

TEST_F(CompWatchScreenTest, ASpectatorSeesTheRankingWithSharedPlacesAndTheirOwnPosition) {
  const QString uid = signInAs("Fan", "fan@example.org");
  // The viewer is listed as a spectator and has no participant document, which is what the guest
  // banner stands for.
  seedCompetition({{"spectatorIds", Array{uid}}, {"spectatorNames", Array{"Fan"}}});
  // Two climbers share first place and the next is third, so the medals must be gold, gold and
  // bronze with no silver. Only Bea is marked as finished, hence the single finished badge
  // expected below.
  seedBoard(Array{entry("a", "Ada", 1, 3), entry("b", "Bea", 1, 3, true), entry(uid, "Fan", 3, 1)});
  test::ProgramWindow window(*this, "/competitions/c1/watch", 420);
  settleUi();
  auto* screen = window.find<CompWatchScreen>("compWatchScreen");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "ranking");
  EXPECT_EQ(texts(screen, "compWatchBannerText"), QStringList{"You are following the results as a guest."});
  EXPECT_EQ(texts(screen, "compRankPlace"), (QStringList{"\U0001F947", "\U0001F947", "\U0001F949"}));
  EXPECT_EQ(texts(screen, "compRankName"), (QStringList{"Ada", "Bea", "Fan (You)"}));
  EXPECT_EQ(texts(screen, "compOwnRank"), QStringList{"#3"});
  EXPECT_EQ(screen->findChildren<QWidget*>("compRankFinished").size(), 1);
  EXPECT_NE(window.find("compLiveDot"), nullptr);
  EXPECT_EQ(texts(screen, "compRankingTitle"), QStringList{"Live ranking"});
  ASSERT_EQ(texts(screen, "compClimbersCount").size(), 1);
  EXPECT_TRUE(texts(screen, "compClimbersCount").first().startsWith("3 climbers \u00B7 "));
  EXPECT_TRUE(texts(screen, "compClimbersCount").first().contains("14:05:09"));
  ASSERT_EQ(texts(screen, "compRefreshCountdown").size(), 1);
  // Only the beginning is compared, because the number of seconds depends on where the clock
  // stands between two refreshes.
  EXPECT_TRUE(texts(screen, "compRefreshCountdown").first().startsWith("Results refresh in "));
  test::renderToPng(window.topPage(), "comp_watch_live", 420, 760);
  // One entry is one climber.
  seedBoard(Array{entry("a", "Ada", 1, 3)});
  settleUi();
  ASSERT_EQ(texts(screen, "compClimbersCount").size(), 1);
  EXPECT_TRUE(texts(screen, "compClimbersCount").first().startsWith("1 climber \u00B7 "))
      << texts(screen, "compClimbersCount").first().toStdString();

  // The organizer's next update moves the ranking: the rows follow without a tap.
  seedBoard(Array{entry(uid, "Fan", 1, 4), entry("a", "Ada", 2, 3)}, true);
  settleUi();
  EXPECT_EQ(texts(screen, "compRankName"), (QStringList{"Fan (You)", "Ada"}));
  EXPECT_EQ(texts(screen, "compRankingTitle"), QStringList{"Final results"});
  // A final board will not change any more, so both the live dot and the refresh countdown have to
  // disappear from the screen that is already open.
  EXPECT_EQ(window.find("compLiveDot"), nullptr);
  EXPECT_EQ(window.find("compRefreshCountdown"), nullptr);
  test::renderToPng(window.topPage(), "comp_watch_final", 420, 760);

  ASSERT_TRUE(window.press("compWatchJoin"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/competitions/c1/gate");
}

TEST_F(CompWatchScreenTest, HiddenEmptyAndMissingRankings) {
  signInAs("Fan", "fan@example.org");
  const struct {
    const char* name;
    // A function rather than ready data, so that each case writes its documents when its turn
    // comes and not while the table is built.
    std::function<void(CompWatchScreenTest&)> seed;
    const char* shown;  // the object name of the message, or empty for the missing competition
    const char* text;
  } cases[] = {
      {"hidden",
       [](CompWatchScreenTest& t) {
         t.seedCompetition();
         t.seedBoard(Array{entry("a", "Ada", 1, 3)}, false, true);
       },
       "compLeaderboardHidden", "The organizer hid the live ranking. Results will appear when the competition ends."},
      {"empty",
       [](CompWatchScreenTest& t) {
         t.seedCompetition();
         t.seedBoard(Array{});
       },
       "compLeaderboardEmpty", "Nobody has logged a result yet."},
  };
  for (const auto& c : cases) {
    // No cleanup is needed between the cases: both write the same two documents, and the second
    // sets hidden back to false explicitly.
    c.seed(*this);
    test::ProgramWindow window(*this, "/competitions/c1/watch", 420);
    settleUi();
    QWidget* message = window.find(QString::fromUtf8(c.shown));
    ASSERT_NE(message, nullptr) << c.name;
    EXPECT_EQ(texts(message, "compLeaderboardMessage"), QStringList{QString::fromUtf8(c.text)}) << c.name;
    EXPECT_EQ(window.find("compRankingList"), nullptr) << c.name;
    test::renderToPng(window.topPage(), QStringLiteral("comp_watch_") + c.name, 420, 600);
  }
  // No competition with this id is ever written. The text equals that of an empty board, so the
  // label's object name is what tells the two apart.
  test::ProgramWindow window(*this, "/competitions/none/watch", 420);
  settleUi();
  ASSERT_NE(window.find<QLabel>("compWatchMissing"), nullptr);
  EXPECT_EQ(window.find<QLabel>("compWatchMissing")->text(), "Nobody has logged a result yet.");
}

// The live screen's ranking passes the competition: ten minutes before the planned end it hides
// the ranking within five seconds of the server clock, while the spectator screen keeps it.
TEST_F(CompWatchScreenTest, TheFreezeHidesTheRankingOnlyWhereTheCompetitionIsGiven) {
  // With a duration of 11 minutes and a freeze of 10, the ranking is due to be hidden one minute
  // after the start. That leaves a short stretch in which it must still be visible.
  const QString uid = signInAs("Fan", "fan@example.org");
  const QDateTime start = fake_.now();
  seedCompetition({{"spectatorIds", Array{uid}},
                   {"startedAt", Timestamp::fromDateTime(start)},
                   {"durationMinutes", 11},
                   {"leaderboardFreezeMinutes", 10}});
  // The backend's own rebuild after the competition's write comes first; the ranking is set after it.
  advanceUi(6s);
  seedBoard(Array{entry("a", "Ada", 1, 3)});
  test::ProgramWindow window(*this, "/competitions/c1/watch", 420);
  settleUi();
  const auto comp = serverDocument("competitions/c1");
  ASSERT_TRUE(comp);
  // The entity is built from the document the backend holds, so the planned end comes from the
  // stored start and duration and not from values set by hand.
  const CompetitionEntity entity = CompetitionEntity::fromMap("c1", comp->data);
  ASSERT_TRUE(entity.plannedEndAt()) << "the seeded competition has a planned end";
  // This second view stands in for the live screen: it is given the competition and is a child of
  // the page shown. No layout places it, so it needs its own size, and a child added to a visible
  // page stays hidden until show().
  auto* live = new CompLeaderboardView(entity, "c1", uid, 120, window.topPage());
  live->resize(400, 600);
  live->show();
  settleUi();
  EXPECT_EQ(live->shown(), CompLeaderboardView::Shown::ranking);

  const QDateTime freezeAt = entity.plannedEndAt()->addSecs(-10 * 60);
  // The span is measured from the present clock because the earlier waits have already used up
  // part of that first minute.
  advanceUi(std::chrono::milliseconds(fake_.now().msecsTo(freezeAt) - 1'000));
  EXPECT_EQ(live->shown(), CompLeaderboardView::Shown::ranking) << "a second before the freeze";
  // Goes from one second before the freeze to four seconds after it, which covers the five seconds
  // within which the view has to notice.
  advanceUi(5s);
  ASSERT_EQ(live->shown(), CompLeaderboardView::Shown::frozen);
  EXPECT_EQ(live->findChild<QLabel*>("compLeaderboardMessage")->text(),
            "The ranking is hidden for the last 10 min of the competition. You will see the results after it ends.");
  // The board was not touched, so the spectator screen beside it still shows Ada: the freeze is
  // decided in the view that knows the competition and not in the stored ranking.
  auto* spectators = window.find<CompWatchScreen>("compWatchScreen");
  ASSERT_NE(spectators, nullptr);
  EXPECT_EQ(texts(spectators, "compRankName"), QStringList{"Ada"});
}

TEST_F(CompWatchScreenTest, FiveHundredClimbersBuildTheRowsInViewAndAnUpdateRewritesThoseItChanges) {
  signInAs("Fan", "fan@example.org");
  seedCompetition();
  Array entries;
  // Ranks rise from 1 to 500 while tops fall from 500 to 1, so the order of the array and the
  // ranks agree at first.
  for (int i = 0; i < 500; ++i)
    entries.append(entry(QStringLiteral("u%1").arg(i), QStringLiteral("Climber %1").arg(i), i + 1, 500 - i));
  seedBoard(entries);
  test::ProgramWindow window(*this, "/competitions/c1/watch", 420);
  settleUi();
  auto* list = window.find<LeaderboardRowList>("compRankingList");
  ASSERT_NE(list, nullptr);
  // How many rows fit depends on their height, so the number is held between two bounds and then
  // used as the reference for the checks below.
  const int built = list->rowsBuilt();
  EXPECT_GT(built, 3);
  EXPECT_LT(built, 40) << "only the rows in view and a little beyond";
  // Counts the row widgets that really exist, so the list cannot report few rows while it has
  // built more.
  EXPECT_EQ(window.topPage()->findChildren<QWidget*>(QRegularExpression("^compRankRow_")).size(), built);
  // The counter keeps running from the first build, so its value is noted here and only the
  // difference is compared.
  const int rewritten = list->rowsRewritten();
  // Only the places in the array change; each entry keeps its own rank value. "Climber 1" is then
  // expected on top, which shows that the rows follow the order of the array.
  entries.swapItemsAt(0, 1);
  seedBoard(entries);
  settleUi();
  EXPECT_EQ(window.topPage()->findChildren<QLabel*>("compRankName").first()->text(), "Climber 1");
  EXPECT_EQ(list->rowsBuilt(), built) << "no row built again";
  EXPECT_EQ(list->rowsRewritten() - rewritten, 2) << "the two climbers who changed places";
}

}  // namespace
}  // namespace dorv::competitions
