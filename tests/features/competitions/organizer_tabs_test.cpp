// The organizer's ranking and settings tabs in the running program, over its registered rules:
// the ranking with its marks and locks, the results sheet correcting a climber's result and
// unlocking the scorecard, a guest added, a download saved with its dialog; the settings saving
// texts as typed, the length, the freeze chips and the new password.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/organizer/comp_settings_tab.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/docdb/write.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_time_pickers.h"
#include "platform/ui/note_host.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Fixture for tests that mount one organizer tab alone over the program's window. The usual order
// is organizer() for the signed-in uid, the seed helpers for the stored documents, a
// ProgramWindow, then host() with the tab. After an action, settleUi() lets writes and rebuilds
// finish, while advanceUi() is needed where a typing pause must run out. The result is then read
// from the widgets and from the server's documents through serverDoc().
class OrganizerTabsTest : public test::ScreenTest {
 protected:
  // Signs in first because the role document is keyed by the uid that the sign-in returns. Tests
  // pass the same uid to seed() as the creator, or list it as a co-author.
  QString organizer() {
    const QString uid = signInAs("Olga", "olga@example.org");
    serverWrite({Write::set("roles/" + uid, Map{{"role", "organizer"}})});
    return uid;
  }
  void seed(const QString& id, const QString& creator, const Map& extra = {}) {
    Map doc{{"name", "Cup " + id},          {"location", "Brno"},
            {"creatorId", creator},         {"status", "running"},
            {"scoringVersion", 2},          {"isHiddenFromWalls", false},
            {"showLiveLeaderboard", false}, {"createdAt", Timestamp{1'700'000'000'000'000}}};
    // The extras go in last, so a key given by a test replaces the default: the freeze test turns
    // showLiveLeaderboard from false to true this way.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + id, doc)});
  }
  // The order is zero-based while the ids the tests use count from one, so b1 has order 0 and b2
  // has order 1.
  void seedBoulder(const QString& compId, const QString& id, int order) {
    serverWrite({Write::set("competitions/" + compId + "/boulders/" + id,
                            Map{{"name", "B " + id}, {"order", order}, {"grade", "6A"}})});
  }
  // A scorecard with tops on the first `tops` of the boulders b1..b3.
  void seedCard(const QString& compId, const QString& uid, const QString& name, int tops, bool finished = false) {
    Map results;
    // Each top is a flash: zone and top both on the first try, with no failed tries. With tops = 2
    // the map holds b1 and b2, and with 0 it stays empty, which gives a climber without results.
    for (int i = 1; i <= tops; ++i)
      results.insert(QStringLiteral("b%1").arg(i), Map{{"f", 0}, {"z", 1}, {"t", 1}, {"az", 1}, {"at", 1}});
    serverWrite({Write::set("competitions/" + compId + "/scorecards/" + uid, Map{{"uid", uid},
                                                                                 {"competitionId", compId},
                                                                                 {"climberName", name},
                                                                                 {"results", results},
                                                                                 {"finished", finished}})});
  }
  // Puts the widget in an opaque panel that covers the whole top page, so the tab is seen without
  // the screen that normally holds it. The layout makes the panel the widget's parent and the page
  // owns the panel, so the tab goes with the window unless a test deletes it earlier.
  template <typename W>
  W* host(test::ProgramWindow& window, W* widget) {
    QWidget* page = window.topPage();
    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("organizerTabsHost"));
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(widget);
    panel->setGeometry(page->rect());
    // A child added to a page that is already visible stays hidden until it is shown, and
    // marksOf() counts visible labels alone.
    panel->show();
    settleUi();
    return widget;
  }
  static QString note(test::ProgramWindow& window) {
    return platform::ui::NoteHost::of(window.root.get())->currentText();
  }
  // Collects the mark texts in the order of the tab's child labels, leaving out hidden ones. The
  // tab must already be hosted, since the lookup result is used without a null check.
  QStringList marksOf(test::ProgramWindow& window) {
    QStringList marks;
    auto* tab = window.find<RankingTab>("rankingTab");
    for (QLabel* l : tab->findChildren<QLabel*>("rankingMark"))
      if (l->isVisible()) marks << l->text();
    return marks;
  }
  // A missing document reads as an empty map, so callers can chain value() without a check. An
  // absent document and an absent field therefore look the same here.
  Map serverDoc(const QString& path) {
    const auto doc = serverDocument(path);
    return doc ? doc->data : Map();
  }
};

TEST_F(OrganizerTabsTest, TheRankingShowsMarksLocksAndResultlessClimbersLast) {
  const QString uid = organizer();
  seed("c1", uid);
  // All three boulders must exist, because the cards seeded below refer to b1, b2 and b3 by id.
  for (int i = 1; i <= 3; ++i) seedBoulder("c1", QStringLiteral("b%1").arg(i), i - 1);
  seedCard("c1", "ana", "Ana", 3);
  seedCard("c1", "ben", "Ben", 2, true);
  seedCard("c1", "cid", "Cid", 1);
  seedCard("c1", "dan", "Dan", 0);
  seedCard("c1", "eva", "Eva", 0);
  test::ProgramWindow window(*this, "/walls", 800);
  auto* tab = host(window, new RankingTab("c1"));
  ASSERT_EQ(tab->state(), "rows");
  // Tops of 3, 2 and 1 take the medals. Dan and Eva both have no result, yet their marks differ:
  // Dan shows his place, #4, and the potato goes to the last row.
  EXPECT_EQ(marksOf(window), (QStringList{"🥇", "🥈", "🥉", "#4", "🥔"}));
  QStringList order;
  for (const CompScore& s : tab->rows()) order << s.uid;
  EXPECT_EQ(order, (QStringList{"ana", "ben", "cid", "dan", "eva"}));
  // Ben's card is the one seeded as finished, and that flag is what locks a row; the lock icon is
  // checked on his row and its absence on Ana's.
  EXPECT_EQ(tab->lockedUids(), QSet<QString>{"ben"});
  ASSERT_NE(window.find("rankingRow_ben"), nullptr);
  EXPECT_NE(window.find("rankingRow_ben")->findChild<QWidget*>("rankingLock"), nullptr);
  EXPECT_EQ(window.find("rankingRow_ana")->findChild<QWidget*>("rankingLock"), nullptr);
  EXPECT_NE(window.find("rankingAddGuest"), nullptr);
  EXPECT_NE(window.find("rankingPdf"), nullptr);
  test::renderToPng(window.topPage(), "organizer_ranking_tab", 800, 700);

  // A deleted boulder leaves the ranking.
  serverWrite({Write::remove("competitions/c1/boulders/b3")});
  settleUi();
  // Ana's card still holds her result on b3, as only the boulder document was removed. Her count
  // falling from 3 to 2 shows that a result counts only while its boulder exists.
  EXPECT_EQ(tab->rows().first().tops, 2);
}

// A big field: only the rows in view are built, and a correction rewrites the one row it changes.
TEST_F(OrganizerTabsTest, ACorrectionInABigFieldRewritesOneRow) {
  const QString uid = organizer();
  seed("c1", uid);
  seedBoulder("c1", "b1", 0);
  QList<Write> cards;
  // Builds a whole scorecard, so writing climber 3 again with another zoneTries replaces the card
  // with one that differs in that number alone. The tries to the top are i + 1, so the climbers
  // are all apart: climber 0 tops on the first try, climber 3 on the fourth.
  const auto card = [](int i, int zoneTries) {
    // The number is padded to three digits, so 3 becomes u003, the id in the row name looked up at
    // the end.
    const QString climber = QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0'));
    return Write::set(
        "competitions/c1/scorecards/" + climber,
        Map{{"uid", climber},
            {"competitionId", "c1"},
            {"climberName", QStringLiteral("Climber %1").arg(i)},
            {"results", Map{{"b1", Map{{"f", i}, {"z", 1}, {"t", 1}, {"az", zoneTries}, {"at", i + 1}}}}}});
  };
  for (int i = 0; i < 300; ++i) cards << card(i, 1);
  serverWrite(cards);
  test::ProgramWindow window(*this, "/walls", 800);
  auto* tab = host(window, new RankingTab("c1"));
  ASSERT_EQ(tab->state(), "rows");
  ASSERT_EQ(tab->rows().size(), 300);
  RankingRowList* list = tab->rowList();
  ASSERT_NE(list, nullptr);
  const int built = list->rowsBuilt();
  // The corrected climber sits at index 3, so at least four rows must be built for the correction
  // to have a row to rewrite.
  EXPECT_GT(built, 3);
  EXPECT_LT(built, 40) << "only the rows in view and a little beyond";
  // The counter keeps running from the first fill, so the correction is measured as the difference
  // from this value.
  const int rewritten = list->rowsRewritten();

  // The fourth climber's zone came on the second try: the place stays, one row changes.
  serverWrite({card(3, 2)});
  settleUi();
  // Still at index 3 with two tries to the zone: the tries to the top differ between climbers, so
  // the extra zone try moves nobody.
  ASSERT_EQ(tab->rows().at(3).attemptsToZone, 2);
  EXPECT_EQ(list->rowsBuilt(), built) << "no row built again";
  EXPECT_EQ(list->rowsRewritten() - rewritten, 1);
  QWidget* row = window.find("rankingRow_u003");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->findChild<QLabel*>("rankingAttZoneValue")->text(), "2");
}

TEST_F(OrganizerTabsTest, TheSheetCorrectsAResultAndUnlocksTheScorecard) {
  const QString uid = organizer();
  seed("c1", uid);
  seedBoulder("c1", "b1", 0);
  seedBoulder("c1", "b2", 1);
  seedCard("c1", "ben", "Ben", 1, true);
  test::ProgramWindow window(*this, "/walls", 800);
  host(window, new RankingTab("c1"));
  ASSERT_TRUE(window.press("rankingRow_ben"));
  settleUi();
  ASSERT_NE(window.find("climberResultsSheet"), nullptr);
  // One flash on b1 gives one top, one zone and one try for each. The untried b2 adds nothing.
  EXPECT_EQ(window.find<QLabel>("climberResultsTotals")->text(), "1 T · 1 Z · 1 / 1");
  test::renderToPng(window.root->window(), "organizer_results_sheet", 800, 700);
  // "T" on the untried second boulder writes a flash.
  QWidget* second = window.find("boulderResultRow_b2");
  ASSERT_NE(second, nullptr);
  QTest::mouseClick(second->findChild<QPushButton*>("boulderResultTop"), Qt::LeftButton);
  settleUi();
  const Map card = serverDoc("competitions/c1/scorecards/ben");
  const Map b2 = card.value("results").toMap().value("b2").toMap();
  // One click fills the top and the zone tries together, because a top on the first try includes
  // the zone on that try.
  EXPECT_EQ(b2.value("t").toInt(), 1);
  EXPECT_EQ(b2.value("at").toInt(), 1);
  EXPECT_EQ(b2.value("az").toInt(), 1);
  // A correction marks the card as manual and records the organizer who made it, not the climber
  // who owns the card.
  EXPECT_EQ(card.value("manual").toBool(), true);
  EXPECT_EQ(card.value("editedBy").toString(), uid);
  EXPECT_EQ(window.find<QLabel>("climberResultsTotals")->text(), "2 T · 2 Z · 2 / 2");
  // Minus on the first boulder's single try removes the result.
  QTest::mouseClick(window.find("boulderResultRow_b1")->findChild<QPushButton*>("boulderResultMinus"), Qt::LeftButton);
  settleUi();
  // One try minus one leaves none, and the boulder's key is then dropped from the results instead
  // of staying with zeros.
  EXPECT_FALSE(serverDoc("competitions/c1/scorecards/ben").value("results").toMap().contains("b1"));
  // The lock switch unlocks without asking.
  auto* lock = window.find<platform::ui::Switch>("climberResultsLock");
  ASSERT_NE(lock, nullptr);
  // The card was seeded as finished and is still locked here, so both corrections above went
  // through on a locked card without lifting the lock.
  EXPECT_TRUE(lock->isChecked());
  QTest::mouseClick(lock, Qt::LeftButton);
  settleUi();
  EXPECT_FALSE(serverDoc("competitions/c1/scorecards/ben").value("finished").toBool());
}

TEST_F(OrganizerTabsTest, AGuestIsAddedByNameAndABlankNameAddsNothing) {
  const QString uid = organizer();
  seed("c1", uid);
  seedBoulder("c1", "b1", 0);
  test::ProgramWindow window(*this, "/walls", 800);
  auto* tab = host(window, new RankingTab("c1"));
  // A boulder alone does not fill the ranking; without a scorecard the tab is in its empty state.
  EXPECT_EQ(tab->state(), "empty");
  ASSERT_TRUE(window.press("rankingAddGuest"));
  settleUi();
  auto* field = window.find<QLineEdit>("compGuestName");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->maxLength(), 80);
  // Three spaces make the field non-empty while the name is still blank, so this covers more than
  // an untouched field would.
  QTest::keyClicks(field, "   ");
  ASSERT_TRUE(window.press("compGuestAdd"));
  settleUi();
  EXPECT_EQ(tab->state(), "empty") << "a blank name adds nothing";
  ASSERT_TRUE(window.press("rankingAddGuest"));
  settleUi();
  // The field is looked up again after the second press, as the earlier pointer belongs to the
  // question that was already answered.
  field = window.find<QLineEdit>("compGuestName");
  // One capital and 79 small letters make exactly 80 characters, the field's limit, so the longest
  // name must come back whole.
  const QString eighty = QStringLiteral("A") + QString(79, QLatin1Char('a'));  // names read back capitalised
  QTest::keyClicks(field, eighty);
  // Return submits the name just as the add button does.
  QTest::keyClick(field, Qt::Key_Return);
  settleUi();
  ASSERT_EQ(tab->rows().size(), 1);
  // A guest has no account, so the uid is a made-up one, and its prefix tells it from a signed-in
  // climber's.
  EXPECT_TRUE(tab->rows().first().uid.startsWith("guest_"));
  EXPECT_EQ(tab->rows().first().name, eighty);
}

TEST_F(OrganizerTabsTest, ADownloadIsSavedAndItsPathCopied) {
  const QString uid = organizer();
  seed("c1", uid);
  seedBoulder("c1", "b1", 0);
  seedCard("c1", "ana", "Ana", 1);
  test::ProgramWindow window(*this, "/walls", 800);
  host(window, new RankingTab("c1"));
  ASSERT_TRUE(window.press("rankingImage"));
  settleUi();
  auto* path = window.find<QLabel>("compSavedPath");
  // The label exists only once the save dialog is up. If it is missing, the note on screen is
  // printed, as it may say why the download failed.
  ASSERT_NE(path, nullptr) << note(window).toStdString();
  const QString savedPath = path->text();
  EXPECT_TRUE(savedPath.contains("/exports/rebricek_c1_")) << savedPath.toStdString();
  // Loading from the shown path proves that the file exists and decodes; a failed load would give
  // a null image of size 0 x 0 and fail the size check.
  QImage saved(savedPath);
  EXPECT_EQ(saved.size(), QSize(1564, 284));
  test::renderToPng(window.root->window(), "organizer_saved_dialog", 800, 600);
  ASSERT_TRUE(window.press("compSavedCopy"));
  settleUi();
  EXPECT_EQ(devices_.clipboard->readText().value_or(QString()), savedPath);
  EXPECT_EQ(note(window), core::l10nOf(window.topPage()).compFilePathCopied());
}

TEST_F(OrganizerTabsTest, SettingsSaveTextsAfterAPauseAndKeepAPublishedName) {
  const QString uid = organizer();
  seed("c1", uid);
  test::ProgramWindow window(*this, "/walls", 800);
  // The entity is what the tab is opened with, and it repeats the seeded document by hand. Its
  // creatorId equals the signed-in uid, which brings the delete section.
  CompetitionEntity start;
  start.id = "c1";
  start.name = "Cup c1";
  start.location = "Brno";
  start.creatorId = uid;
  auto* tab = host(window, new CompSettingsTab(start));
  EXPECT_TRUE(tab->hasDeleteSection());
  auto* name = window.find<QLineEdit>("compSettingsName");
  auto* place = window.find<QLineEdit>("compSettingsPlace");
  ASSERT_NE(name, nullptr);
  name->selectAll();
  QTest::keyClicks(name, "Spring Jam");
  // 700 ms is still within the 800 ms pause, so the old name must stand. The next 150 ms bring the
  // total to 850 ms and the save happens.
  advanceUi(std::chrono::milliseconds(700));
  EXPECT_EQ(serverDoc("competitions/c1").value("name").toString(), "Cup c1") << "not before 800 ms";
  advanceUi(std::chrono::milliseconds(150));
  EXPECT_EQ(serverDoc("competitions/c1").value("name").toString(), "Spring Jam");
  // Clearing the name of a published competition keeps it; the place is cleared.
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Backspace);
  place->selectAll();
  QTest::keyClick(place, Qt::Key_Backspace);
  // Both fields were emptied within one pause, so a single wait covers them. The name that may not
  // be empty must not hold back the place that may.
  advanceUi(std::chrono::milliseconds(900));
  EXPECT_EQ(serverDoc("competitions/c1").value("name").toString(), "Spring Jam");
  EXPECT_EQ(serverDoc("competitions/c1").value("location").toString(), "");
  test::renderToPng(window.topPage(), "organizer_settings_tab", 800, 1400);
}

// The name and the place stop where the rules do, so typing on saves.
TEST_F(OrganizerTabsTest, SettingsTextsStopAtTheRulesBounds) {
  const QString uid = organizer();
  seed("c1", uid);
  test::ProgramWindow window(*this, "/walls", 800);
  CompetitionEntity start;
  start.id = "c1";
  start.name = "Cup c1";
  start.creatorId = uid;
  host(window, new CompSettingsTab(start));
  auto* name = window.find<QLineEdit>("compSettingsName");
  auto* place = window.find<QLineEdit>("compSettingsPlace");
  name->selectAll();
  // 130 letters are typed into a field that takes 120 and 210 into one that takes 200. The surplus
  // keys are dropped by the field, so the text that gets saved is one the rules accept.
  QTest::keyClicks(name, QString(130, QLatin1Char('n')));
  place->selectAll();
  QTest::keyClicks(place, QString(210, QLatin1Char('p')));
  advanceUi(std::chrono::milliseconds(900));
  EXPECT_EQ(name->text().size(), 120);
  EXPECT_EQ(serverDoc("competitions/c1").value("name").toString(), QString(120, QLatin1Char('n')));
  EXPECT_EQ(serverDoc("competitions/c1").value("location").toString(), QString(200, QLatin1Char('p')));

  // A change the store refuses says to check the fields, not that the competition is out of reach.
  transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
  // The next call is set to be refused, so this edit shows its error as a note and the server
  // keeps the 200 letters saved before.
  place->selectAll();
  QTest::keyClicks(place, "Brno");
  advanceUi(std::chrono::milliseconds(900));
  EXPECT_EQ(note(window), core::l10nOf(window.topPage()).errorSaveCheckFields());
  EXPECT_EQ(serverDoc("competitions/c1").value("location").toString(), QString(200, QLatin1Char('p')));
}

TEST_F(OrganizerTabsTest, ClosingTheTabWithinThePauseStillSavesTheName) {
  const QString uid = organizer();
  // The draft flag is set in the document and in the entity below, because an empty name is stored
  // for a draft but not for a published competition.
  seed("c1", uid, {{"draft", true}});
  test::ProgramWindow window(*this, "/walls", 800);
  CompetitionEntity start;
  start.id = "c1";
  start.name = "Cup c1";
  start.creatorId = uid;
  start.draft = true;
  auto* tab = host(window, new CompSettingsTab(start));
  auto* name = window.find<QLineEdit>("compSettingsName");
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Backspace);
  // No time has passed since the key press, so the pause cannot have run out and the save has to
  // come from the tab's own teardown. settleUi() then lets that write reach the server.
  delete tab;
  settleUi();
  EXPECT_EQ(serverDoc("competitions/c1").value("name").toString(), "") << "a draft stores an empty name";
}

TEST_F(OrganizerTabsTest, TheLengthFreezeChipsAndPassword) {
  const QString uid = organizer();
  // The signed-in user is only a co-author here, so they may edit the settings but get no delete
  // section.
  seed("c1", "someoneElse",
       {{"showLiveLeaderboard", true},
        {"leaderboardFreezeMinutes", 10},
        {"durationMinutes", 90},
        {"coAuthorIds", platform::docdb::Array{uid}}});
  test::ProgramWindow window(*this, "/walls", 800);
  CompetitionEntity start;
  start.id = "c1";
  start.creatorId = "someoneElse";
  host(window, new CompSettingsTab(start));
  EXPECT_EQ(window.find("compSettingsDanger"), nullptr) << "a co-organizer sees no delete section";
  auto* minutes = window.find<QLineEdit>("compScheduleMinutes");
  ASSERT_NE(minutes, nullptr);
  // The entity above carries no length, so the 90 can only have come from the stored document.
  EXPECT_EQ(minutes->text(), "90");
  struct Case {
    const char* typed;
    std::optional<qint64> stored;
  };
  // 2000 is cut to 1440, the minutes in a day; 0 means no length and is stored as null; 45 is kept
  // as typed.
  for (const Case& c : {Case{"2000", 1440}, Case{"0", std::nullopt}, Case{"45", 45}}) {
    minutes->selectAll();
    QTest::keyClick(minutes, Qt::Key_Backspace);
    QTest::keyClicks(minutes, c.typed);
    advanceUi(std::chrono::milliseconds(900));
    const platform::docdb::Value v = serverDoc("competitions/c1").value("durationMinutes");
    if (c.stored) {
      EXPECT_EQ(v.toInt(), *c.stored) << c.typed;
    } else {
      EXPECT_TRUE(v.isNull()) << c.typed;
      EXPECT_FALSE(window.find("compScheduleOvertime")->isEnabled()) << "no overtime without a length";
    }
  }
  EXPECT_EQ(CompScheduleCard::minutesOf(""), std::nullopt);
  const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
  // With no start chosen the proposal is one hour ahead: 10:00 gives 11:00 on the same day.
  EXPECT_EQ(CompScheduleCard::proposedStart(std::nullopt, now), now.addSecs(3600));

  auto* freeze = window.find<QAbstractButton>("compSettingsFreeze_10");
  ASSERT_NE(freeze, nullptr);
  EXPECT_TRUE(freeze->isChecked());
  ASSERT_TRUE(window.press("compSettingsFreeze_0"));
  settleUi();
  // Choosing 0 removes the field instead of storing a zero, so no freeze and never having set one
  // are the same in the document.
  EXPECT_FALSE(serverDoc("competitions/c1").contains("leaderboardFreezeMinutes"));
  // This comes after the freeze checks because turning the live ranking off takes the chips away.
  ASSERT_TRUE(window.press("compSettingsSwitch_showLiveLeaderboard"));
  settleUi();
  EXPECT_FALSE(serverDoc("competitions/c1").value("showLiveLeaderboard").toBool());
  EXPECT_EQ(window.find("compSettingsFreeze"), nullptr) << "the chips hide with the live ranking";

  auto* password = window.find<QLineEdit>("compSettingsPassword");
  EXPECT_EQ(password->maxLength(), 32);
  // Two characters are refused and stay in the field, so the single "c" typed later makes "abc",
  // which is long enough to save.
  QTest::keyClicks(password, "ab");
  ASSERT_TRUE(window.press("compSettingsPasswordSave"));
  settleUi();
  EXPECT_EQ(note(window), core::l10nOf(window.topPage()).compPasswordTooShort());
  QTest::keyClicks(password, "c");
  ASSERT_TRUE(window.press("compSettingsPasswordSave"));
  settleUi();
  EXPECT_EQ(note(window), core::l10nOf(window.topPage()).compPasswordSaved());
  EXPECT_TRUE(password->text().isEmpty());
  // The password is kept in a document of its own below the competition, not among the
  // competition's fields.
  EXPECT_EQ(serverDoc("competitions/c1/private/secret").value("climberPassword").toString(), "abc");
}

TEST_F(OrganizerTabsTest, AnOwnCoverReplacesTheWallsAndTheWallsCoverCanComeBack) {
  const QString uid = organizer();
  // The wall has to exist with its own image, since that is the cover the competition returns to
  // at the end.
  serverWrite({Write::set(
      "walls/w1",
      Map{{"name", "Gym"}, {"imageUrl", "https://example.org/wall.jpg"}, {"creatorId", uid}, {"isPublic", true}})});
  seed("c1", uid, {{"linkedWallId", "w1"}, {"photoUrl", "https://example.org/wall.jpg"}, {"coverFromWall", true}});
  test::ProgramWindow window(*this, "/walls", 800);
  CompetitionEntity start;
  start.id = "c1";
  start.creatorId = uid;
  host(window, new CompSettingsTab(start));
  auto* hint = window.find<QLabel>("compSettingsCoverHint");
  ASSERT_NE(hint, nullptr) << "a cover from the wall says so";
  EXPECT_EQ(hint->text(), core::l10nOf(window.topPage()).compCoverFromWallHint());
  EXPECT_EQ(window.find("compSettingsCoverWall"), nullptr) << "no wall button while the wall's cover is used";

  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor(0x2A, 0x7B, 0xDE));
  const QString path = QDir(devices_.directories.temporary()).filePath("cover.png");
  // QImage::save does not create directories, so the temporary one is made first.
  QDir().mkpath(devices_.directories.temporary());
  ASSERT_TRUE(image.save(path, "PNG"));
  // The picker answers from this list, so the selection must be queued before the button that
  // opens it is pressed.
  devices_.picker->selections.append(QStringList{path});
  ASSERT_TRUE(window.press("compSettingsCoverChange"));
  settleUi();
  const Map doc = serverDoc("competitions/c1");
  EXPECT_FALSE(doc.value("coverFromWall").toBool());
  // The storage path is percent-encoded inside the URL, so competitions/c1/cover_ appears with %2F
  // for each slash.
  EXPECT_TRUE(doc.value("photoUrl").toString().contains("competitions%2Fc1%2Fcover_"))
      << doc.value("photoUrl").toString().toStdString();
  ASSERT_NE(window.find("compSettingsCoverWall"), nullptr) << "the wall's cover is offered again";
  ASSERT_TRUE(window.press("compSettingsCoverWall"));
  settleUi();
  EXPECT_TRUE(serverDoc("competitions/c1").value("coverFromWall").toBool());
  // Going back restores the flag and the address together; the address is again the wall's own
  // image.
  EXPECT_EQ(serverDoc("competitions/c1").value("photoUrl").toString(), "https://example.org/wall.jpg");
}

TEST_F(OrganizerTabsTest, APastStartOpensTheDatePickerTodayAndTheTimePickerAtItsTime) {
  const QString uid = organizer();
  // The date comes from the fixture's clock, not the system's, and is taken in local time because
  // the pickers are compared in local dates and times.
  const QDateTime now = fake_.now().toLocalTime();
  const QDateTime past(now.date().addDays(-3), QTime(9, 30));
  seed("c1", uid, {{"scheduledStartAt", Timestamp::fromDateTime(past)}});
  test::ProgramWindow window(*this, "/walls", 800);
  CompetitionEntity start;
  start.id = "c1";
  start.creatorId = uid;
  host(window, new CompSettingsTab(start));
  ASSERT_TRUE(window.press("compSchedulePick"));
  settleUi();
  auto* date = window.find<platform::ui::DatePicker>("compScheduleDateWheels");
  ASSERT_NE(date, nullptr);
  // The stored start lies three days back, but the picker opens on today. Only the time of day,
  // 9:30, is carried over to the second picker.
  EXPECT_EQ(date->date(), now.date());
  // The range runs from 1 January of last year to 1 January three years ahead, so the past start
  // itself is still within it.
  EXPECT_EQ(date->firstDate(), QDate(now.date().year() - 1, 1, 1));
  EXPECT_EQ(date->lastDate(), QDate(now.date().year() + 3, 1, 1));
  date->setDate(now.date().addDays(2));
  ASSERT_TRUE(window.press("compScheduleDateOk"));
  settleUi();
  auto* time = window.find<platform::ui::TimePicker>("compScheduleTimeWheels");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->time(), QTime(9, 30));
  ASSERT_TRUE(window.press("compScheduleTimeOk"));
  settleUi();
  const QDateTime stored =
      serverDoc("competitions/c1").value("scheduledStartAt").toTimestamp().toDateTime().toLocalTime();
  // The new start joins the date from the first picker with the time from the second: two days
  // from now at 9:30. It is turned back to local time before comparing.
  EXPECT_EQ(stored, QDateTime(now.date().addDays(2), QTime(9, 30)));
  // "Any time" clears it.
  ASSERT_TRUE(window.press("compScheduleAnytime"));
  settleUi();
  EXPECT_TRUE(serverDoc("competitions/c1").value("scheduledStartAt").isNull());
  EXPECT_EQ(CompScheduleCard::proposedStart(std::nullopt, now), now.addSecs(3600)) << "no start: now plus one hour";
}

}  // namespace
}  // namespace dorv::competitions
