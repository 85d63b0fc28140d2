// The creation wizard and the organizer console in the running program, acted on as a user: the
// wizard's three steps saving as they go and finishing into the console; the console's tabs,
// information and run card in each state and for each role, the confirmations, reopening on the
// server's clock, the migration's refusal and its double tap, the co-organizers' and guests'
// rights and leaving, and the duplicate dialog.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/utils/server_clock.h"
#include "core/widgets/confirm_dialogs.h"
#include "features/competitions/presentation/organizer/comp_duplicate.h"
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"
#include "features/competitions/presentation/organizer/comp_run_actions.h"
#include "features/competitions/presentation/organizer/comp_run_card.h"
#include "features/competitions/presentation/organizer/comp_wall_picker_sheet.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_screen.h"
#include "features/competitions/utils/password_hash.h"
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/ui/date_time_pickers.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Drives the creation wizard and the organizer console in a program window, pressing buttons and
// typing into fields found by object name, then checks both the widgets and the documents on the
// test server. A typical test signs in, grants a role, seeds documents, opens a window at a route
// and settles the interface before looking anything up. Settling alone does not carry the clock
// past the autosave delay or the three-second confirmations, so those steps call advanceUi. Server
// writes made while a window is open reach its widgets after the next settling, which lets a test
// change the data under a live screen.
class OrganizerConsoleTest : public test::ScreenTest {
 protected:
  std::shared_ptr<const l10n::AppLocalizations> english_ = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  // This refers into the object that english_ holds, so english_ has to be declared first: members
  // are initialized in the order of their declaration.
  const l10n::AppLocalizations& en = *english_;
  // Writes the role document under the user's id. A test that needs a user without any role leaves
  // this call out.
  void makeRole(const QString& uid, const char* role = "organizer") {
    serverWrite({Write::set("roles/" + uid, Map{{"role", role}})});
  }
  // Writes a scheduled, hidden competition that belongs to "org", not to the signed-in user. A
  // test about the creator's own rights therefore has to pass creatorId itself.
  void seed(const QString& id, const Map& extra = {}) {
    Map doc{{"name", "Finals"},          {"location", "Brno"},
            {"creatorId", "org"},        {"creatorName", "Olga"},
            {"status", "scheduled"},     {"scoringVersion", 2},
            {"isHiddenFromWalls", true}, {"createdAt", Timestamp{1'700'000'000'000'000}}};
    // The extra fields go in after the defaults, so one with the same key replaces the default:
    // {"status", "running"} turns the scheduled competition into a running one.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + id, doc)});
  }
  // Writes a boulder that has a name, a grade and a place on the map. A test spoils a single field
  // through extra, such as a blank grade, to get an incomplete one.
  void seedBoulder(const QString& compId, const QString& id, const Map& extra = {}) {
    Map doc{{"name", "B " + id}, {"order", 0}, {"grade", "6A"}, {"mapX", 0.5}, {"mapY", 0.5}};
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + compId + "/boulders/" + id, doc)});
  }
  // Gives back a copy of the stored fields, or nullopt when the path holds no document. Many
  // checks dereference the result directly, so they must come after the step that creates the
  // document.
  std::optional<Map> doc(const QString& path) {
    const auto found = serverDocument(path);
    if (!found) return std::nullopt;
    return found->data;
  }
  QString note(test::ProgramWindow& window) { return platform::ui::NoteHost::of(window.root.get())->currentText(); }
  // The open dialog's button of that name is pressed.
  bool pressDialog(test::ProgramWindow& window, const QString& name) {
    // The result of the press is kept, and the settling then lets the code that waited for the
    // dialog's answer run on, so a caller can check the outcome straight away.
    const bool pressed = window.press(name);
    settleUi();
    return pressed;
  }

  static QString labelText(const test::ProgramWindow& window, const QString& name) {
    auto* label = window.find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Selecting everything first makes the new text replace the old. The text arrives as key events,
  // so the field reports an edit by the user, which QLineEdit's setText does not do.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
};

// ----- the wizard

TEST_F(OrganizerConsoleTest, TheWizardSavesAsItGoesAndFinishesIntoTheConsole) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  test::ProgramWindow window(*this, "/comp-panel/create", 420);
  settleUi();
  auto* wizard = window.find<CreateCompWizardScreen>("createCompWizardScreen");
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->footerMessage(), en.compDraftAutosaveHint());
  EXPECT_EQ(labelText(window, "compSaveIndicatorText"), "<none>") << "nothing saved yet: no indicator";
  auto* pickWall = window.find<QPushButton>("compPickWall");
  ASSERT_NE(pickWall, nullptr);
  EXPECT_EQ(pickWall->text(), en.compNoWalls()) << "an organizer without walls is not kept waiting";
  EXPECT_FALSE(pickWall->isEnabled());
  test::renderToPng(window.topPage(), "wizard_basics_empty", 420, 900);

  type(window.find<QLineEdit>("compNameField"), "Spring Open");
  settleUi();
  // Settling has handled the key events but has not let the autosave delay pass, so the draft has
  // no id yet. The first save is what creates the document.
  EXPECT_FALSE(wizard->controller()->compId().has_value()) << "no document while typing";
  advanceUi(700ms);
  ASSERT_TRUE(wizard->controller()->compId().has_value());
  const QString id = *wizard->controller()->compId();
  EXPECT_EQ(doc("competitions/" + id)->value("name").toString(), "Spring Open");
  EXPECT_TRUE(doc("competitions/" + id)->value("draft").toBool());
  EXPECT_EQ(labelText(window, "compSaveIndicatorText"), "Saved");

  type(window.find<QLineEdit>("compLocationField"), "Brno");
  type(window.find<QLineEdit>("compPasswordField"), "ab");
  advanceUi(700ms);
  // The two typed characters fall short of the minimum, so the secret document is not created at
  // all. With a third character, as in "abc" below, the password is stored.
  EXPECT_FALSE(doc("competitions/" + id + "/private/secret").has_value()) << "two characters are never stored";
  // The missing items are joined with commas, the cover directly before the password. The place
  // typed just above is no longer among them, and the name is checked separately below.
  EXPECT_TRUE(wizard->footerMessage().contains(en.compMissingCover() + ", " + en.compMissingPassword()))
      << wizard->footerMessage().toStdString();
  EXPECT_FALSE(wizard->footerMessage().contains(en.compMissingName())) << wizard->footerMessage().toStdString();
  test::renderToPng(window.topPage(), "wizard_basics_missing", 420, 900);
  type(window.find<QLineEdit>("compPasswordField"), "abc");
  advanceUi(700ms);
  EXPECT_EQ(doc("competitions/" + id + "/private/secret")->value("climberPassword").toString(), "abc");

  // The steps count from zero. The primary button moves on from the first one although the cover
  // is still missing; only the last step holds the user back.
  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  EXPECT_EQ(wizard->controller()->step(), 1);
  type(window.find<QLineEdit>("compPlannedField"), "500");
  advanceUi(700ms);
  // The typed 500 is stored as 200, the upper bound for planned boulders, and the count in the
  // last step's message is then taken against that 200.
  EXPECT_EQ(doc("competitions/" + id)->value("plannedBoulders").toInt(), 200);
  test::renderToPng(window.topPage(), "wizard_boulders", 420, 900);
  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  EXPECT_EQ(wizard->controller()->step(), 2);
  auto* primary = window.find<QPushButton>("compWizardPrimary");
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->text(), en.compDraftFinish());
  EXPECT_FALSE(primary->isEnabled()) << "something is missing";
  // None of the 200 planned boulders exists yet, and the message gives this as a count of those
  // present over those planned.
  EXPECT_TRUE(wizard->footerMessage().contains("(0/200)")) << wizard->footerMessage().toStdString();
  test::renderToPng(window.topPage(), "wizard_timing_missing", 420, 900);

  // With what is missing supplied elsewhere, Finish opens the console.
  serverWrite(
      {Write::update("competitions/" + id, Map{{"photoUrl", "https://example.org/c.jpg"}, {"plannedBoulders", 1}})});
  // The write above lowered the plan to 1, so this single boulder fills it, 1 of 1, and together
  // with the photo nothing is missing any more.
  seedBoulder(id, "b1");
  settleUi();
  // This is the same button that was found disabled earlier. It is enabled in place when the
  // server's changes arrive, without the step being opened again.
  ASSERT_TRUE(primary->isEnabled()) << wizard->footerMessage().toStdString();
  // A finish the store refuses says to check the fields and stays in the wizard.
  transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  EXPECT_EQ(note(window), en.errorSaveCheckFields());
  EXPECT_EQ(window.router()->location(), "/comp-panel/create");
  // A refused finish leaves the draft mark in place, so the competition can still be finished by
  // pressing the same button again. Just one call was set to fail, and the next press goes
  // through.
  EXPECT_TRUE(doc("competitions/" + id)->value("draft").toBool());

  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/" + id);
  // Finishing removes the draft field altogether instead of storing false, so the check is for the
  // key and not for its value.
  EXPECT_FALSE(doc("competitions/" + id)->contains("draft"));
  EXPECT_TRUE(doc("competitions/" + id)->value("isHiddenFromWalls").toBool()) << "finishing does not publish";
}

// The start is chosen on the day wheels, then on the time wheels; cancelling either keeps the
// start that was there.
TEST_F(OrganizerConsoleTest, TheWizardsStartIsChosenOnTheDayAndThenTheTimeWheels) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  test::ProgramWindow window(*this, "/comp-panel/create", 420);
  settleUi();
  auto* wizard = window.find<CreateCompWizardScreen>("createCompWizardScreen");
  ASSERT_NE(wizard, nullptr);
  type(window.find<QLineEdit>("compNameField"), "Spring Open");
  // The name has to be saved first, since the id read below exists only after the autosave has
  // created the document.
  advanceUi(700ms);
  ASSERT_TRUE(wizard->controller()->compId().has_value());
  const QString id = *wizard->controller()->compId();
  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  ASSERT_TRUE(window.press("compWizardPrimary"));
  settleUi();
  ASSERT_EQ(wizard->controller()->step(), 2);
  ASSERT_TRUE(window.press("compStartSwitch"));
  settleUi();
  // The wheels work in local time, so the expected days are taken from the test clock's time after
  // converting it to local time.
  const QDateTime now = fake_.now().toLocalTime();
  const QDate day = now.date().addDays(3);

  ASSERT_TRUE(window.press("compStartBox"));
  settleUi();
  auto* date = window.find<platform::ui::DatePicker>("compStartDateWheels");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->date(), now.date()) << "no start yet: the wheels open at today";
  // The wheels reach from yesterday to 365 days ahead. The day chosen here, three days from now,
  // lies well inside that range.
  EXPECT_EQ(date->firstDate(), now.date().addDays(-1));
  EXPECT_EQ(date->lastDate(), now.date().addDays(365));
  date->setDate(day);
  ASSERT_TRUE(window.press("compStartDateOk"));
  settleUi();
  // Accepting the day opens a second dialog with the time wheels. The start is made from both
  // answers, the day from the first and 18:45 from the second.
  auto* time = window.find<platform::ui::TimePicker>("compStartTimeWheels");
  ASSERT_NE(time, nullptr);
  time->setTime(QTime(18, 45));
  ASSERT_TRUE(window.press("compStartTimeOk"));
  // More than a settling is needed here, because the stored document is checked below and the save
  // waits for the autosave delay.
  advanceUi(700ms);
  ASSERT_TRUE(wizard->controller()->startAt().has_value());
  EXPECT_EQ(*wizard->controller()->startAt(), QDateTime(day, QTime(18, 45)));
  EXPECT_EQ(labelText(window, "compStartText"), core::shortDateTime(wizard, QDateTime(day, QTime(18, 45))));
  // The start is stored as a timestamp and has to be turned back to local time before it can be
  // compared with the chosen day and 18:45.
  EXPECT_EQ(doc("competitions/" + id)->value("scheduledStartAt").toTimestamp().toDateTime().toLocalTime(),
            QDateTime(day, QTime(18, 45)));

  // Cancelled on the day, and then on the time: the start stays.
  for (const char* cancel : {"compStartDateCancel", "compStartTimeCancel"}) {
    // The first pass cancels on the day wheels. The second accepts the day and cancels on the time
    // wheels, when half of a new start has already been chosen.
    ASSERT_TRUE(window.press("compStartBox"));
    settleUi();
    date = window.find<platform::ui::DatePicker>("compStartDateWheels");
    ASSERT_NE(date, nullptr) << cancel;
    EXPECT_EQ(date->date(), day) << "the wheels open at the chosen start";
    // The wheels are moved one day on before the cancel, so a start that wrongly took over the
    // unfinished choice would differ from the expected one.
    date->setDate(day.addDays(1));
    if (std::string(cancel) == "compStartTimeCancel") {
      ASSERT_TRUE(window.press("compStartDateOk"));
      settleUi();
      ASSERT_NE(window.find<platform::ui::TimePicker>("compStartTimeWheels"), nullptr);
    }
    ASSERT_TRUE(window.press(QString::fromLatin1(cancel)));
    // The wait covers the autosave delay too, so a start changed by mistake would have had the
    // time to be taken up before the check.
    advanceUi(700ms);
    EXPECT_EQ(window.find("compStartTimeWheels"), nullptr) << cancel << ": no dialog is left open";
    EXPECT_EQ(wizard->controller()->startAt(), std::optional<QDateTime>(QDateTime(day, QTime(18, 45)))) << cancel;
  }
}

// The name and the place stop where the rules do: typing on still saves the draft.
TEST_F(OrganizerConsoleTest, TheWizardsNameAndPlaceStopAtTheRulesBounds) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  test::ProgramWindow window(*this, "/comp-panel/create", 420);
  settleUi();
  auto* wizard = window.find<CreateCompWizardScreen>("createCompWizardScreen");
  ASSERT_NE(wizard, nullptr);
  // Both texts run ten characters past their bound: 130 typed for a name of at most 120, and 210
  // for a place of at most 200.
  type(window.find<QLineEdit>("compNameField"), QString(130, QLatin1Char('n')));
  type(window.find<QLineEdit>("compLocationField"), QString(210, QLatin1Char('p')));
  advanceUi(700ms);
  // The field itself stops taking characters at the bound, so what the user sees is the same text
  // that is stored.
  EXPECT_EQ(window.find<QLineEdit>("compNameField")->text().size(), 120);
  ASSERT_TRUE(wizard->controller()->compId().has_value());
  const std::optional<Map> stored = doc("competitions/" + *wizard->controller()->compId());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->value("name").toString(), QString(120, QLatin1Char('n')));
  EXPECT_EQ(stored->value("location").toString(), QString(200, QLatin1Char('p')));
}

TEST_F(OrganizerConsoleTest, TypingBeforeTheWizardsFirstRefreshReachesItsController) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  // The wizard is built by hand and not through the router, so the test can act on it before the
  // event loop gives it its first refresh. The page is its parent and deletes it.
  auto* wizard = new CreateCompWizardScreen(std::nullopt, window.topPage());
  wizard->setGeometry(window.topPage()->rect());
  wizard->show();
  // Settling the interface before this point would let the refresh run and make the controller,
  // and the test would no longer reach the early state it is about.
  ASSERT_EQ(wizard->controller(), nullptr) << "not refreshed yet";
  auto* name = wizard->findChild<QLineEdit*>(QStringLiteral("compNameField"));
  ASSERT_NE(name, nullptr);
  type(name, "Early");
  // The controller is there right after the keystrokes, with no settling in between, so the edit
  // itself has to create it for the text not to be lost.
  ASSERT_NE(wizard->controller(), nullptr);
  EXPECT_EQ(wizard->controller()->name(), "Early");
  settleUi();
  advanceUi(700ms);
  EXPECT_EQ(name->text(), "Early") << "the first refresh keeps what was typed";
  ASSERT_TRUE(wizard->controller()->compId().has_value());
  EXPECT_EQ(doc("competitions/" + *wizard->controller()->compId())->value("name").toString(), "Early");
}

TEST_F(OrganizerConsoleTest, ADraftOpensFilledAndItsTitleSaysSo) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  // The draft belongs to the signed-in user and already has a plan of 12, which the second step
  // has to show when it is opened.
  seed("d1", {{"creatorId", uid}, {"draft", true}, {"plannedBoulders", 12}, {"durationMinutes", 45}});
  // The password lives in a private document under the competition, next to its hashes. As "pass"
  // is in lower case already, the plain hash and the lower-case one are made from the same text.
  serverWrite({Write::set("competitions/d1/private/secret", Map{{"climberPassword", "pass"},
                                                                {"climberPasswordHash", hashPassword("pass")},
                                                                {"climberPasswordHashLower", hashPassword("pass")}})});
  test::ProgramWindow window(*this, "/comp-panel/create?id=d1", 420);
  settleUi();
  auto* wizard = window.find<CreateCompWizardScreen>("createCompWizardScreen");
  ASSERT_NE(wizard, nullptr);
  EXPECT_FALSE(wizard->controller()->loading());
  EXPECT_EQ(window.find<QLineEdit>("compNameField")->text(), "Finals");
  EXPECT_EQ(window.find<QLineEdit>("compPasswordField")->text(), "pass");
  EXPECT_EQ(window.find<QLineEdit>("compPasswordField")->maxLength(), 32);
  // The planned boulders are asked for on the second step, so the wizard has to move on before
  // that field can be read.
  window.press("compWizardPrimary");
  settleUi();
  EXPECT_EQ(window.find<QLineEdit>("compPlannedField")->text(), "12");
  test::renderToPng(window.topPage(), "wizard_draft_saved", 1360, 860);
}

// ----- the console

TEST_F(OrganizerConsoleTest, AMissingCompetitionShowsADashAndNoTabs) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  // No competition with this id was seeded, so the console finds no document and must say so
  // instead of showing tabs without data.
  test::ProgramWindow window(*this, "/comp-panel/none", 420);
  settleUi();
  auto* console = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->state(), "missing");
  EXPECT_EQ(labelText(window, "compConsoleMissing"), "—");
  EXPECT_EQ(window.find("compConsoleTabs"), nullptr);
}

TEST_F(OrganizerConsoleTest, TheTabsOpenOnBouldersInTheirOrder) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("c1", {{"creatorId", uid}});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  auto* console = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->state(), "console");
  ASSERT_NE(console->tabBar(), nullptr);
  EXPECT_EQ(console->currentTab(), 0);
  EXPECT_NE(window.find("compBouldersEditor"), nullptr);
  // Every tab is opened and drawn once, so one that cannot be built or rendered shows up here even
  // without a check on its contents.
  for (int i = 0; i < 4; ++i) {
    console->selectTab(i);
    settleUi();
    test::renderToPng(window.topPage(), QStringLiteral("console_tab_%1").arg(i), 420, 860);
  }
  console->selectTab(2);
  settleUi();
  auto* info = window.find<InfoTab>("compInfoTab");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->valueOf(en.compInfoName()), std::optional<QString>("Finals"));
  EXPECT_EQ(info->valueOf(en.compInfoStatus()), std::optional<QString>(en.compScheduled()));
  // The seeded competition sets no length, and valueOf answers nullopt for the limit, not an empty
  // text.
  EXPECT_EQ(info->valueOf(en.compInfoLimit()), std::nullopt);
}

TEST_F(OrganizerConsoleTest, TheRunButtonsFollowTheStateAndTheRole) {
  // One state of a competition with what the run card should offer: the button keys in their
  // order, and the status text as a pointer to the method that gives it, so it can be called on
  // the language under test.
  struct Case {
    const char* name;
    Map fields;
    bool organizer;
    QStringList keys;
    QString (l10n::AppLocalizations::*status)() const;
  };
  const Timestamp t{1'700'000'000'000'000};
  // The cases follow the stored fields. A paused competition still has the status "running" and is
  // told apart by pausedAt, and a draft by its flag. In the pairs that differ by role, the
  // organizer's list has "duplicate" added at the end.
  const Case cases[] = {
      {"draft", {{"draft", true}}, true, {"continue_draft", "duplicate"}, &l10n::AppLocalizations::compDraftBadge},
      {"draft, no role", {{"draft", true}}, false, {"continue_draft"}, &l10n::AppLocalizations::compDraftBadge},
      {"scheduled", {}, true, {"start", "duplicate"}, &l10n::AppLocalizations::compScheduled},
      {"running",
       {{"status", "running"}, {"startedAt", t}},
       true,
       {"pause", "stop", "duplicate"},
       &l10n::AppLocalizations::compRunning},
      {"paused",
       {{"status", "running"}, {"startedAt", t}, {"pausedAt", t}},
       false,
       {"resume", "stop"},
       &l10n::AppLocalizations::compPausedStatus},
      {"finished",
       {{"status", "finished"}},
       true,
       {"reopen", "migrate", "duplicate"},
       &l10n::AppLocalizations::compFinished},
      {"migrated", {{"status", "migrated"}}, true, {"duplicate"}, &l10n::AppLocalizations::compMigrated},
      {"migrated, no role", {{"status", "migrated"}}, false, {}, &l10n::AppLocalizations::compMigrated},
  };
  for (const Case& c : cases) {
    // These cases need no window: the buttons and the status text are worked out from the entity
    // and the role alone.
    CompetitionEntity comp = CompetitionEntity::fromMap("c", c.fields);
    QStringList keys;
    for (const CompRunButton& b : compRunButtons(comp, c.organizer)) keys << b.key;
    // The lists are compared as a whole, so a button in the wrong place fails the case just as a
    // missing one does.
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(compRunStatusText(en, comp), (en.*c.status)()) << c.name;
  }
  // In the console's settings tab, as a user sees it.
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("run", {{"creatorId", uid}, {"status", "running"}, {"startedAt", t}, {"pausedAt", t}});
  test::ProgramWindow window(*this, "/comp-panel/run", 420);
  settleUi();
  // The run card sits on the last tab, index 3, and is looked up only after that tab has been
  // opened and settled.
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  auto* card = window.find<CompRunCard>("compRunCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->statusText(), en.compPausedStatus());
  EXPECT_EQ(card->shownKeys(), (QStringList{"resume", "stop", "duplicate"}));
  EXPECT_EQ(window.find<QPushButton>("compRun_resume")->text(), en.compResume());
  test::renderToPng(window.topPage(), "console_run_card_paused", 420, 860);
  ASSERT_TRUE(window.press("compRun_resume"));
  settleUi();
  // Resuming asks no question. It removes pausedAt and leaves the status "running" as it was,
  // which is enough to turn the paused state into the running one.
  EXPECT_FALSE(doc("competitions/run")->contains("pausedAt")) << "resume runs at once";
  // The card found before the press is still the one on screen. It takes up the changed document
  // in place, so its text and keys can be read again through the same pointer.
  EXPECT_EQ(card->statusText(), en.compRunning());
  EXPECT_EQ(card->shownKeys(), (QStringList{"pause", "stop", "duplicate"}));
}

TEST_F(OrganizerConsoleTest, StartAndStopAskForThreeSeconds) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("c1", {{"creatorId", uid}});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compRun_start"));
  settleUi();
  auto* confirm = window.find<QPushButton>("timedConfirm");
  ASSERT_NE(confirm, nullptr);
  EXPECT_FALSE(confirm->isEnabled());
  // Starting a hidden competition does not publish it, and the question says so.
  EXPECT_EQ(labelText(window, "confirmBody"), en.compStartConfirm() + "\n\n" + en.compNowHiddenFromWalls());
  test::renderToPng(window.root.get(), "console_start_confirm", 420, 860);
  // The two waits lie on either side of the three seconds: at 2900 ms the button must still be
  // disabled, and at 3100 ms it must be enabled.
  advanceUi(2900ms);
  EXPECT_FALSE(confirm->isEnabled());
  advanceUi(200ms);
  ASSERT_TRUE(confirm->isEnabled());
  // The click has to come after the wait, since a disabled button ignores it and the competition
  // would stay scheduled.
  QTest::mouseClick(confirm, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(doc("competitions/c1")->value("status").toString(), "running");
  EXPECT_TRUE(window.find<QPushButton>("compRun_pause") != nullptr);
  // Pausing, like resuming, acts at once: pausedAt is stored after this one press, with no dialog
  // in between.
  ASSERT_TRUE(window.press("compRun_pause"));
  settleUi();
  EXPECT_TRUE(doc("competitions/c1")->contains("pausedAt"));
}

TEST_F(OrganizerConsoleTest, StartingAVisibleCompetitionSaysNothingOfHiding) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  // The seed hides a competition by default, so this one is made visible to get the question
  // without the added paragraph on hiding.
  seed("c1", {{"creatorId", uid}, {"isHiddenFromWalls", false}});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compRun_start"));
  settleUi();
  EXPECT_EQ(labelText(window, "confirmBody"), en.compStartConfirm());
  // Unlike the confirm button, cancel can be pressed at once, without waiting for the three
  // seconds to pass.
  ASSERT_TRUE(pressDialog(window, "timedCancel"));
  // The action is marked as running while its question is open. If the mark outlived the cancel, a
  // later press for the same competition could be taken for a double tap.
  EXPECT_FALSE(compActionRunning("c1")) << "the question answered, the action ends";
}

TEST_F(OrganizerConsoleTest, ReopeningDecidesOvertimeByTheServersClock) {
  // Every case starts 50 minutes ago by the device. What varies is the planned length and how far
  // the server's clock is from the device's.
  const QDateTime start = platform::async::defaultScheduler().now().addSecs(-50 * 60);
  const Timestamp started = Timestamp::fromDateTime(start);
  struct Case {
    const char* name;
    Map fields;
    std::chrono::milliseconds offset;
    std::optional<bool> overtime;
  };
  // With 60 minutes planned, 50 have passed and there is no overtime; a server 15 minutes ahead
  // makes it 65, which is overtime. With 40 planned the device would say 50, but a server 15
  // minutes behind says 35. Without a length there is no end to pass.
  const Case cases[] = {
      {"before the planned end", {{"durationMinutes", 60}}, 0ms, std::nullopt},
      {"after the end by the server", {{"durationMinutes", 60}}, 15min, true},
      {"after the end by the device only", {{"durationMinutes", 40}}, -15min, std::nullopt},
      {"without a length", {}, 15min, std::nullopt},
  };
  for (const Case& c : cases) {
    Map fields = c.fields;
    fields.insert("status", "finished");
    fields.insert("startedAt", started);
    const CompetitionEntity comp = CompetitionEntity::fromMap("c", fields);
    // The clock's offset is shared by the whole program, so it is cleared before each case to keep
    // the previous one from showing through.
    core::ServerClock::reset();
    const QDateTime device = platform::async::defaultScheduler().now();
    // One pair of readings, the server's time and the device's time for the same moment, teaches
    // the clock the offset that now() then applies.
    core::ServerClock::observe(device.addMSecs(c.offset.count()), device);
    const Map reopen = compReopenFields(comp, core::ServerClock::now());
    EXPECT_EQ(reopen.value("status").toString(), "running") << c.name;
    // Reopening must carry finishedAt as an explicit null. Leaving the key out of an update would
    // keep the old finishing time in the document.
    EXPECT_TRUE(reopen.contains("finishedAt") && reopen.value("finishedAt").isNull()) << c.name;
    // A missing overtime key becomes nullopt here, so a case that expects none would also fail if
    // false were written.
    EXPECT_EQ(reopen.contains("overtime") ? std::optional<bool>(reopen.value("overtime").toBool()) : std::nullopt,
              c.overtime)
        << c.name;
  }
  // The last case leaves the clock 15 minutes ahead, and without this reset later tests in the
  // same run would inherit that offset.
  core::ServerClock::reset();
}

TEST_F(OrganizerConsoleTest, MigratingRefusesABoulderWithoutAGradeAndRunsOnceForADoubleTap) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("fin", {{"creatorId", uid}, {"status", "finished"}});
  seedBoulder("fin", "ok");
  // The grade is a single space, not an empty text, so the check has to treat blanks as missing.
  // The name is set because the refusal lists the boulder by it.
  seedBoulder("fin", "bad", {{"grade", " "}, {"name", "Crimp"}});
  test::ProgramWindow window(*this, "/comp-panel/fin", 420);
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compRun_migrate"));
  settleUi();
  // Only "Crimp" is listed. The boulder with a grade does not appear, but the one without is
  // enough to stop the whole migration.
  EXPECT_EQ(labelText(window, "compMissingDataText"), en.compMissingDataMsg() + "\n• Crimp");
  EXPECT_EQ(window.find("migrateWallPickerSheet"), nullptr) << "no picker opens";
  test::renderToPng(window.root.get(), "console_migrate_missing", 420, 860);
  ASSERT_TRUE(pressDialog(window, "compMissingDataOk"));

  // The ungraded boulder has to go for the refusal to be lifted. With the other removed as well,
  // the migration still gets as far as its wall picker.
  serverWrite({Write::remove("competitions/fin/boulders/bad")});
  serverWrite({Write::remove("competitions/fin/boulders/ok")});
  settleUi();
  auto* button = window.find<QPushButton>("compRun_migrate");
  ASSERT_NE(button, nullptr);
  // The two clicks follow each other with no settling between them, so the second arrives while
  // the action begun by the first is still under way.
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(window.root->window()->findChildren<CompWallPickerSheet*>().size(), 1) << "one picker for two taps";
  // The action lasts as long as the picker is open, and this mark by competition id stays set for
  // that time.
  EXPECT_TRUE(compActionRunning("fin"));
  EXPECT_EQ(labelText(window, "wallPickerEmpty"), en.compNoWalls());
  test::renderToPng(window.root.get(), "console_migrate_picker", 420, 860);
}

TEST_F(OrganizerConsoleTest, DeletingTheCompetitionClosesTheConsole) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("c1", {{"creatorId", uid}});
  // The console is pushed on top of the panel instead of being opened directly, so that closing it
  // has a page to go back to.
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  window.router()->push("/comp-panel/c1");
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compSettingsDelete"));
  settleUi();
  auto* confirm = window.find<QPushButton>("timedConfirm");
  ASSERT_NE(confirm, nullptr);
  // Deleting uses the same timed confirmation as starting, so the wait must exceed three seconds
  // before the click can count.
  advanceUi(3100ms);
  QTest::mouseClick(confirm, Qt::LeftButton);
  settleUi();
  EXPECT_FALSE(doc("competitions/c1"));
  EXPECT_EQ(window.router()->location(), "/comp-panel");
  EXPECT_EQ(window.find("compOrganizerDetailScreen"), nullptr);
}

TEST_F(OrganizerConsoleTest, TheCoOrganizerRightsFollowTheRole) {
  struct Case {
    // One kind of user and the rights expected on the co-organizers' card. A null role means that
    // no role document is written, so those rights come from the competition's list alone.
    const char* who;
    const char* role;
    bool creator;
    bool coAuthor;
    bool add;
    bool remove;
    bool leave;
  };
  // The creator and the administrator may add and remove but are not offered to leave. A
  // co-organizer may add and leave but not remove others, and an organizer from elsewhere has none
  // of the three.
  const Case cases[] = {
      {"creator", "organizer", true, false, true, true, false},
      {"administrator", "admin", false, false, true, true, false},
      {"co-organizer", nullptr, false, true, true, false, true},
      {"other", "organizer", false, false, false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString uid = signInAs(QStringLiteral("User %1").arg(n), QStringLiteral("u%1@example.org").arg(n));
    if (c.role) makeRole(uid, c.role);
    // The counter gives each pass a user and a competition of its own, so rights set up for one
    // case cannot reach the next.
    const QString id = QStringLiteral("r%1").arg(n++);
    // Bob is a co-organizer in every case, so the card has somebody on it even when the signed-in
    // user is not in the list.
    QStringList ids{"bob"};
    if (c.coAuthor) ids << uid;
    seed(id, {{"creatorId", c.creator ? uid : QStringLiteral("org")},
              {"coAuthorIds",
               [&] {
                 Array a;
                 for (const QString& i : ids) a.append(i);
                 return a;
               }()},
              {"coAuthorNames", Array{"Bob", "Me"}}});
    test::ProgramWindow window(*this, "/comp-panel/" + id, 420);
    settleUi();
    auto* console = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
    ASSERT_NE(console, nullptr) << c.who;
    console->selectTab(2);
    settleUi();
    auto* card = window.find<CompCoAuthorsCard>("compCoAuthorsCard");
    ASSERT_NE(card, nullptr) << c.who;
    EXPECT_EQ(card->editor()->addChip() != nullptr, c.add) << c.who;
    // The editor's removable setting is optional. Where it is not given, editable decides, so the
    // check works out the right in the same way.
    EXPECT_EQ(card->editor()->params().removable.value_or(card->editor()->params().editable), c.remove) << c.who;
    EXPECT_EQ(card->leaveShown(), c.leave) << c.who;
    auto* spectators = window.find<CompSpectatorsCard>("compSpectatorsCard");
    ASSERT_NE(spectators, nullptr);
    EXPECT_NE(spectators->editor()->addChip(), nullptr) << c.who << ": everybody may add guests";
  }
}

TEST_F(OrganizerConsoleTest, FullListsHideTheAddChipAndLeavingLandsOnTheProfile) {
  const QString uid = signInAs("Cleo", "cleo@example.org");
  // Five co-organizers and sixty guests are full lists. The user is the fifth co-organizer, which
  // is what lets the test go on to leave.
  Array five{"a", "b", "c", "d", uid};
  Array sixty;
  for (int i = 0; i < 60; ++i) sixty.append(QStringLiteral("s%1").arg(i));
  // The creator stays "org" from the seed and no role is granted, so the user is here purely as a
  // co-organizer and the button to leave is shown.
  seed("full", {{"coAuthorIds", five}, {"coAuthorNames", Array{"A", "B", "C", "D", "Cleo"}}, {"spectatorIds", sixty}});
  test::ProgramWindow window(*this, "/comp-panel/full", 420);
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(2);
  settleUi();
  auto* card = window.find<CompCoAuthorsCard>("compCoAuthorsCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->editor()->addChip(), nullptr);
  EXPECT_EQ(window.find<CompSpectatorsCard>("compSpectatorsCard")->editor()->addChip(), nullptr);
  ASSERT_TRUE(card->leaveShown());
  ASSERT_TRUE(window.press("compLeaveCoAuthor"));
  settleUi();
  test::renderToPng(window.root.get(), "console_leave_confirm", 420, 860);
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  // Leaving goes to the user's own profile and not back to the panel.
  EXPECT_EQ(window.router()->location(), "/profile");
  const Map stored = *doc("competitions/full");
  // The ids and the names are parallel lists, so leaving has to shorten both from five to four;
  // otherwise the remaining names would no longer match their ids.
  EXPECT_EQ(stored.value("coAuthorIds").toArray().size(), 4);
  EXPECT_EQ(stored.value("coAuthorNames").toArray().size(), 4);
}

// ----- duplicating

TEST_F(OrganizerConsoleTest, TheDuplicateDialogNamesTheCopyAndOpensIt) {
  // The default trims the name and adds " v2" without looking for one already there, so a copy of
  // a copy gets a second. A blank name gives "Competition v2 v2".
  EXPECT_EQ(compDuplicateDefaultName(en, "Finals"), "Finals v2");
  EXPECT_EQ(compDuplicateDefaultName(en, " Finals v2 "), "Finals v2 v2");
  EXPECT_EQ(compDuplicateDefaultName(en, "  "), "Competition v2 v2");
  // With a total of zero there is nothing to count yet, so the text stands without numbers; with 3
  // of 7 done it ends in 3/7.
  EXPECT_EQ(compDuplicateProgressText(en, 0, 0), "Copying the competition…");
  EXPECT_EQ(compDuplicateProgressText(en, 3, 7), "Copying the competition… 3/7");

  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  seed("src", {{"creatorId", uid}});
  seedBoulder("src", "b1");
  test::ProgramWindow window(*this, "/comp-panel/src", 420);
  settleUi();
  window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen")->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compRun_duplicate"));
  settleUi();
  auto* field = window.find<QLineEdit>("compDuplicateName");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Finals v2");
  test::renderToPng(window.root.get(), "console_duplicate_dialog", 420, 860);
  ASSERT_TRUE(pressDialog(window, "compDuplicateCancel"));
  const QString before = window.router()->location();
  // The route is still that of the source, since only a finished copy moves the user on. It is
  // kept to compare with the place the copy leads to.
  EXPECT_EQ(before, "/comp-panel/src") << "cancel copies nothing";

  ASSERT_TRUE(window.press("compRun_duplicate"));
  settleUi();
  // The second press opens a new dialog with a field of its own, so the pointer from the cancelled
  // one must not be used again.
  field = window.find<QLineEdit>("compDuplicateName");
  // The typed name has blanks on both sides, and the stored name checked below must have lost
  // them.
  type(field, "  Autumn  ");
  ASSERT_TRUE(pressDialog(window, "compDuplicateCopy"));
  settleUi();
  const QString location = window.router()->location();
  ASSERT_TRUE(location.startsWith("/comp-panel/") && location != before) << location.toStdString();
  // The copy's id is not known beforehand. It is read from the end of the route that the console
  // opened on.
  const QString copyId = location.mid(QStringLiteral("/comp-panel/").size());
  EXPECT_EQ(doc("competitions/" + copyId)->value("name").toString(), "Autumn");
  EXPECT_EQ(note(window), en.compDuplicated());
  // The console is looked up again, because the copy is shown on a route of its own. It starts at
  // the first tab, although the source was left on the settings.
  auto* console = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->currentTab(), 0) << "the copy opens on its boulders";
}

TEST_F(OrganizerConsoleTest, TheConsoleAndTheWizardReadInOtherLanguagesDarkAndWide) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeRole(uid);
  const Timestamp t{1'700'000'000'000'000};
  // A paused competition is seeded so that the run card has the resume button, whose text and
  // colour are both checked below.
  seed("c1", {{"creatorId", uid}, {"status", "running"}, {"startedAt", t}, {"pausedAt", t}, {"durationMinutes", 90}});
  seedBoulder("c1", "b1");
  struct Look {
    const char* language;
    int width;
  };
  for (const Look look : {Look{"sk", 800}, Look{"ru", 1360}}) {
    // The expected texts come from the language under test, not from the English table that the
    // other tests compare with.
    const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse(look.language));
    const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(look.language)).arg(look.width);
    {
      // The last argument asks for the dark look. The block closes this window before the wizard's
      // is opened, so the two do not exist side by side.
      test::ProgramWindow window(*this, "/comp-panel/c1", look.width, look.language, true);
      settleUi();
      auto* console = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
      ASSERT_NE(console, nullptr) << tag.toStdString();
      ASSERT_EQ(console->state(), "console");
      for (int i = 0; i < 4; ++i) {
        console->selectTab(i);
        settleUi();
        test::renderToPng(window.root.get(), QStringLiteral("console_dark_%1_tab_%2").arg(tag).arg(i), look.width, 860);
      }
      console->selectTab(2);
      settleUi();
      auto* info = window.find<InfoTab>("compInfoTab");
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->valueOf(l->compInfoName()), std::optional<QString>("Finals")) << tag.toStdString();
      console->selectTab(3);
      settleUi();
      auto* card = window.find<CompRunCard>("compRunCard");
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->statusText(), l->compPausedStatus()) << tag.toStdString();
      EXPECT_EQ(window.find<QPushButton>("compRun_resume")->text(), l->compResume()) << tag.toStdString();
      // The whole window is grabbed as an image, because the dark look has to be judged by the
      // pixels drawn.
      const QImage shot = window.root->grab().toImage();
      // The page's margin beside the settings cards, which fill the tab down to its end.
      EXPECT_LT(shot.pixelColor(4, shot.height() - 20).lightness(), 60)
          << tag.toStdString() << ": the page beside the cards is dark";
      auto* resume = window.find<QPushButton>("compRun_resume");
      // The sample is taken 8 pixels in from the left edge at half the height, away from the
      // corners, to read the button's fill.
      const QColor fill = resume->grab().toImage().pixelColor(8, resume->height() / 2);
      // Green has to exceed red by more than 60, a margin that a grey or nearly grey fill does not
      // reach.
      EXPECT_GT(fill.green(), fill.red() + 60) << tag.toStdString() << ": resume is green";
    }
    {
      // The wizard is opened without an id, so it stands on its first step, where the primary
      // button reads as the next step and not as finishing.
      test::ProgramWindow window(*this, "/comp-panel/create", look.width, look.language, true);
      settleUi();
      auto* primary = window.find<QPushButton>("compWizardPrimary");
      ASSERT_NE(primary, nullptr) << tag.toStdString();
      EXPECT_EQ(primary->text(), l->compNext()) << tag.toStdString();
      test::renderToPng(window.root.get(), QStringLiteral("wizard_dark_%1").arg(tag), look.width, 860);
    }
  }
}

}  // namespace
}  // namespace dorv::competitions
