// The training tab as a user meets it in the program: the session root with the application root,
// the route table and the registered screens over the embedded backend with its rules. The user
// clicks Start, Pause, Skip and Reset, changes the plan in the settings sheet, reads the
// information sheet and the one-time introduction, and the trained time reaches the user's
// document on the server. Also the pure layout rules and the pictures in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/localization/app_strings.h"
#include "core/localization/locale_notifier.h"
#include "core/router/app_router.h"
#include "core/session/session_root.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_mode_provider.h"
#include "core/utils/web_links.h"
#include "core/widgets/buttons.h"
#include "platform/device/url_launcher.h"
#include "features/auth/accounts_backend.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/training/presentation/training_screen.h"
#include "features/training/presentation/training_style.h"
#include "features/training/presentation/internal/readable_colour.h"
#include "features/training/presentation/widgets/disco.h"
#include "features/training/presentation/widgets/phase_pulse.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/audio_player.h"
#include "core/localization/app_localizations_x.h"
#include "dorv/test_paths.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/preferences_store.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"
#include "tests/support/instant_transitions.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"

namespace dorv::training {
namespace {

using namespace std::chrono_literals;
using platform::device::MemoryPreferencesStore;

TEST(TrainingLayoutTest, CompactShortAndTheRing) {
  // The two flags are independent: 400 x 700 is short but not compact, 800 x 800 compact but not
  // short. A width of 0 must give neither.
  struct Body {
    int width, height;
    BodyLayout expected;
  } bodies[] = {
      {400, 500, {true, true}},   {400, 700, {false, true}}, {800, 800, {true, false}},
      {400, 900, {false, false}}, {0, 900, {false, false}},  {600, 630, {true, true}},
  };
  for (const Body& b : bodies) {
    const BodyLayout got = bodyLayoutFor(b.width, b.height);
    EXPECT_EQ(got, b.expected) << b.width << " x " << b.height << ": " << got.compact << got.shortHeight;
  }
  // The first flag asks for the line with the next phase; the other four are the expected parts.
  // In the 150 high row that line is asked for but refused, as its 42 pixels would leave just 108
  // for the ring.
  struct Ring {
    int width, height;
    bool next;
    bool ring, nextLine, pill, total;
  } rings[] = {
      {400, 150, true, true, false, false, false},   // 150 high: a ring without the next line
      {110, 400, true, false, false, false, false},  // too narrow: only the time
      {400, 110, true, false, false, false, false},  // too low: only the time
      {189, 400, true, true, true, true, false},     // 165: the pill but no total
      {224, 400, true, true, true, true, true},      // 200: the total too
      {400, 300, false, true, false, true, true},
  };
  for (const Ring& r : rings) {
    const RingLayout got = ringLayoutFor(r.width, r.height, r.next, false);
    EXPECT_EQ(got.ringAllowed, r.ring) << r.width << " x " << r.height;
    EXPECT_EQ(got.nextLine, r.nextLine) << r.width << " x " << r.height;
    EXPECT_EQ(got.pill, r.pill) << r.width << " x " << r.height << " size " << got.size;
    EXPECT_EQ(got.total, r.total) << r.width << " x " << r.height << " size " << got.size;
  }
  // The ring stops growing at 340, however large the body is.
  EXPECT_EQ(ringLayoutFor(1000, 1000, true, false).size, 340);
  // Here the height limits the ring, and the next line takes 42 pixels of it. With the last
  // argument set, as in the check after this one, it takes 34.
  EXPECT_EQ(ringLayoutFor(1000, 300, true, false).size, 300 - 42);
  EXPECT_EQ(ringLayoutFor(1000, 300, true, true).size, 300 - 34);
  // Here the width limits it, less 24 pixels: 144 gives 120, as 189 gives 165 and 224 gives 200 in
  // the table above.
  EXPECT_EQ(ringLayoutFor(144, 400, false, false).size, 120);
}

TEST(TrainingLayoutTest, PhaseTextColoursReadOnTheirBackgrounds) {
  for (const QColor& phase : {kPrepareAmber, kWorkRed, kRestGreen, kSetBreakBlue})
    for (const QColor& background : {core::AppColors::light().card, core::AppColors::dark().card}) {
      // 4.5 to 1 is the WCAG AA contrast for text of normal size. The raw phase colour need not
      // reach it; readableOn() has to return a shade that does, on the light and the dark card
      // alike.
      EXPECT_GE(contrastRatio(readableOn(phase, background, 4.5), background), 4.5) << phase.name().toStdString();
      // The opposite case, text drawn on top of the phase colour itself.
      EXPECT_GE(contrastRatio(bestInkOn(phase), phase), 4.5) << phase.name().toStdString();
    }
}

// The program finds its backend, session and locale through process-wide handles. The constructor
// swaps in the fixture's own and the destructor puts the former ones back, so that nothing leaks
// into the next test. Tests sign in, call open() and then act through find(), click() and
// seconds().
class TrainingScreenTest : public auth::test::AccountsTest {
 protected:
  TrainingScreenTest() {
    app::registerProgram();
    auth::AccountsBackend& handles = auth::AccountsBackend::process();
    // Copied before the line below changes the same object through the reference; taken later, the
    // copy would restore this fixture's own handle.
    previousHandles_ = handles;
    handles.auth = auth_.get();
    previousProgramHandles_ = std::exchange(core::ProgramHandles::process(), core::ProgramHandles(db_.get()));
    // A fixed platform locale keeps the texts independent of the language of the machine that runs
    // the tests.
    core::AppStrings::setPlatformLocaleSource([] { return l10n::Locale::parse("en_GB"); });
  }
  ~TrainingScreenTest() override {
    // The program goes first, then pending work and deferred deletes run, while the database, the
    // session and the handles they may use are still in place.
    root_.reset();
    settleAll();
    // session_ is destroyed with the members, after this body, so the process-wide notifier has to
    // let go of its pointer here.
    core::AuthStateNotifier::setSource(nullptr);
    core::AppStrings::setPlatformLocaleSource({});
    core::AppStrings::update(std::nullopt);
    auth::AccountsBackend::process() = previousHandles_;
    core::ProgramHandles::process() = previousProgramHandles_;
  }
  // Works off the fake scheduler and Qt's deferred deletes until nothing is left to do, so the
  // checks that follow see a finished state.
  void settleAll() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }

  // The program at `location`, in a window of the size, the language and theme stored.
  void open(const QString& location, const QString& language = QStringLiteral("en"), bool dark = false,
            QSize size = QSize(420, 900)) {
    // A program opened earlier still points to the old store and session, so it must be gone and
    // settled before both are replaced below.
    root_.reset();
    settleAll();
    // The test's own entries come first; the keys set after this overwrite entries of the same
    // name.
    MemoryPreferencesStore::Values values = extraPrefs_;
    // With this and the consent answered, the first-run questions do not stand in front of the
    // page under test.
    values["onboarding_seen"] = true;
    values["analytics_consent_v1"] = true;
    values["app_locale"] = language;
    values["dorv_theme_mode"] = dark ? QStringLiteral("dark") : QStringLiteral("light");
    store_ = std::make_unique<MemoryPreferencesStore>(values);
    session_ = std::make_unique<core::AuthSession>(false);
    session_->follow(*auth::AccountsBackend::process().auth);
    core::AuthStateNotifier::setSource(session_.get());
    core::SessionRoot::Options options;
    // The options take plain pointers. store_, session_ and lifecycle_ are declared before root_,
    // so they are also destroyed after it.
    options.store = store_.get();
    options.auth = session_.get();
    options.lifecycle = &lifecycle_;
    options.child = [] { return new core::DorvApp; };
    // Page changes take no time, so a page can be checked as soon as the program has settled.
    options.overrides = {::dorv::test::instantTransitions()};
    root_ = std::make_unique<core::SessionRoot>(std::move(options));
    root_->resize(size);
    // find() accepts visible widgets alone, so without showing the window each lookup would return
    // null.
    root_->show();
    settleAll();
    // The start has to settle before this, or the program's own first navigation could still
    // replace the location asked for.
    router()->go(location);
    settleAll();
    // The account keeps the look chosen last: each opening sets the one it asks for.
    platform::async::detach(root_->container()
                                .notifier(core::themeModeProvider)
                                .setMode(dark ? core::ThemeMode::dark : core::ThemeMode::light));
    settleAll();
  }
  // Read from the container on each call, because each open() builds a new one; a pointer kept
  // from before would belong to a destroyed program.
  platform::router::Router* router() const { return root_->container().read(core::routerProvider).get(); }
  TrainingScreen* screen() const { return root_->findChild<TrainingScreen*>(); }
  template <typename T = QWidget>
  T* find(const char* name) const {
    // The search starts at the window, so sheets above the page are found too. Hidden widgets are
    // passed over, which lets a test take null to mean "not shown".
    for (T* w : root_->window()->findChildren<T*>(QString::fromLatin1(name)))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void click(QWidget* w) {
    // The assertion leaves this helper, not the test: a missing widget is recorded as a failure
    // and the test then goes on.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settleAll();
  }
  void seconds(int n) {
    // One second at a time with settling between, so that the screen handles each tick and the
    // work a phase change starts is done before the next second.
    for (int i = 0; i < n; ++i) {
      fake_.advance(1s);
      settleAll();
    }
  }
  // The field of the user's document on the server, 0 when absent.
  qint64 serverTotal(const QString& uid, const char* field) {
    // A write may still be on its way, so it is let through before the document is read.
    settleAll();
    const auto doc = serverDocument(QStringLiteral("users/") + uid);
    return doc ? doc->data.value(QString::fromLatin1(field)).toInt() : 0;
  }

  // By default the introduction counts as seen, or it would cover the screen; the test of the
  // introduction empties this map.
  MemoryPreferencesStore::Values extraPrefs_{{"training_intro_seen_v1", true}};
  std::unique_ptr<MemoryPreferencesStore> store_;
  std::unique_ptr<core::AuthSession> session_;
  platform::device::FakeAppLifecycle lifecycle_;
  // Declared after the store, session and lifecycle it uses, so it goes before them. The
  // destructor resets it earlier still.
  std::unique_ptr<core::SessionRoot> root_;
  auth::AccountsBackend previousHandles_;
  core::ProgramHandles previousProgramHandles_;
};

TEST_F(TrainingScreenTest, StartPauseSkipAndFinishAsAUserWithTheTimeInTheUsersDocument) {
  platform::ui::ManualAnimationClock clock(false);
  const QString uid = signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("/training"));
  ASSERT_NE(screen(), nullptr) << "the training tab shows its screen, not a placeholder";
  // The three pointers are used through the whole run: the buttons change their text and enabled
  // state and are not rebuilt.
  auto* main = find<core::GradientButton>("trainingMainButton");
  auto* reset = find<QPushButton>("trainingResetButton");
  auto* skip = find<QPushButton>("trainingSkipButton");
  ASSERT_TRUE(main && reset && skip);
  EXPECT_EQ(main->text(), QStringLiteral("Start"));
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_FALSE(skip->isEnabled());
  EXPECT_EQ(find<QLabel>("trainingPhasePill")->text(), QStringLiteral("Warm-up"));
  EXPECT_EQ(find<QLabel>("trainingRingTime")->text(), QStringLiteral("0:05"));
  // 5 s of preparation and 300 s of warm-up; the ring shows just the first of these while idle.
  EXPECT_EQ(find<QLabel>("trainingTotalLine")->text(), QStringLiteral("Total: 5:05"));
  EXPECT_EQ(find<QLabel>("trainingNextLine")->text(), QStringLiteral("Next: 0:05 - prepare"));
  EXPECT_EQ(find<QLabel>("trainingRoundValue")->text(), QStringLiteral("1 / 1"));
  EXPECT_EQ(find("trainingInstructionCard"), nullptr) << "no instruction while idle";

  click(main);
  EXPECT_EQ(main->text(), QStringLiteral("Pause"));
  EXPECT_TRUE(reset->isEnabled());
  EXPECT_TRUE(skip->isEnabled());
  EXPECT_EQ(find<QLabel>("trainingPhasePill")->text(), QStringLiteral("Prepare"));
  ASSERT_NE(find<QLabel>("trainingInstruction"), nullptr);
  EXPECT_EQ(find<QLabel>("trainingInstruction")->text(), QStringLiteral("Get ready!"));
  seconds(5);
  EXPECT_EQ(find<QLabel>("trainingPhasePill")->text(), QStringLiteral("Work"));
  EXPECT_EQ(find<QLabel>("trainingInstruction")->text(), QStringLiteral("Warm-up"));
  EXPECT_EQ(find<QLabel>("trainingRingTime")->text(), QStringLiteral("5:00"));
  seconds(20);
  click(main);  // pause: the 25 seconds go to the server
  EXPECT_EQ(main->text(), QStringLiteral("Resume"));
  // 5 s of preparation and 20 s of work, written by the pause and not held back until the workout
  // ends.
  EXPECT_EQ(serverTotal(uid, "trainingDurationSeconds"), 25);
  // 300 s less the 20 s worked.
  EXPECT_EQ(find<QLabel>("trainingRingTime")->text(), QStringLiteral("4:40"));
  seconds(30);
  EXPECT_EQ(find<QLabel>("trainingRingTime")->text(), QStringLiteral("4:40")) << "paused time stands";

  click(skip);  // skipping the last work phase while paused finishes the workout
  EXPECT_EQ(main->text(), QStringLiteral("New"));
  EXPECT_FALSE(skip->isEnabled());
  EXPECT_EQ(find<QLabel>("trainingPhasePill")->text(), QStringLiteral("Done"));
  EXPECT_EQ(find<QLabel>("trainingInstruction")->text(), QStringLiteral("Training complete."));
  EXPECT_EQ(serverTotal(uid, "completedTrainings"), 1);
  // Still 25: neither the 30 s spent paused nor the 280 s skipped are credited.
  EXPECT_EQ(serverTotal(uid, "trainingDurationSeconds"), 25);
  click(main);
  EXPECT_EQ(main->text(), QStringLiteral("Start"));
  EXPECT_EQ(find<QLabel>("trainingRingTime")->text(), QStringLiteral("0:05"));

  // A run that ends with the screen: leaving for another page flushes it.
  click(main);
  // The preparation and 7 s of work, with no pause, so nothing of this has been flushed when the
  // page is left.
  seconds(12);
  router()->go(QStringLiteral("/onboarding"));
  root_.reset();
  settleAll();
  // 25 s from the first run and 12 s from this one. The number of completed trainings stays at 1,
  // as the second run was broken off.
  EXPECT_EQ(serverTotal(uid, "trainingDurationSeconds"), 37);
  EXPECT_EQ(serverTotal(uid, "completedTrainings"), 1);
}

TEST_F(TrainingScreenTest, TheSettingsSheetChoosesThePlanAndTheInformationSheetFollows) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("/training"), QStringLiteral("es"));
  ASSERT_NE(screen(), nullptr);
  click(find<core::GradientButton>("trainingMainButton"));
  // The run is under way when the sheet opens, so applying the new plan has to end it as well.
  seconds(3);
  click(find<QPushButton>("trainingSettingsButton"));
  auto* plan = find<QComboBox>("trainingPlanField");
  ASSERT_NE(plan, nullptr);
  // Indexes 0 to 9. The test relies on Max Hangs at 1 and the custom plan at 9.
  ASSERT_EQ(plan->count(), 10);
  EXPECT_EQ(plan->itemText(1), QStringLiteral("Max Hangs (Fuerza de dedos)")) << "the plans in the view's language";
  EXPECT_EQ(plan->currentText(), QStringLiteral("Calentamiento (Warm-up)"));
  plan->setCurrentIndex(1);
  settleAll();
  click(find<QPushButton>("trainingDifficultyHard"));
  EXPECT_TRUE(find<QPushButton>("trainingDifficultyHard")->isChecked());
  // The chips exclude each other: choosing one has to release the one chosen before.
  EXPECT_FALSE(find<QPushButton>("trainingDifficultyMedium")->isChecked());
  click(find<QPushButton>("trainingApply"));
  // The run ended, the new plan is loaded, and the information sheet opens with "Got it".
  TrainingEngine* engine = screen()->engine();
  EXPECT_EQ(engine->phase(), TrainingPhase::idle);
  // Hard keeps the 10 s of work but shortens the rest to 150 s and asks for six rounds in two
  // sets.
  EXPECT_EQ(engine->config(), (TrainingConfig{5, 10, 150, 6, 2, 300}));
  EXPECT_EQ(find<QLabel>("trainingRoundValue")->text(), QStringLiteral("1 / 6"));
  ASSERT_NE(find<QLabel>("trainingInfoTitle"), nullptr);
  EXPECT_EQ(find<QLabel>("trainingInfoTitle")->text(), QStringLiteral("Max Hangs (Fuerza de dedos)"));
  EXPECT_NE(find("trainingDetailsHeading"), nullptr);
  EXPECT_NE(find("trainingResearchHeading"), nullptr);
  click(find<QPushButton>("trainingUnderstood"));
  EXPECT_EQ(find("trainingInfoSheet"), nullptr);

  // The rest phase of max hangs carries the shoulder warning.
  click(find<core::GradientButton>("trainingMainButton"));
  // The preparation and the first work phase, to the very second in which the rest begins.
  seconds(5 + 10);
  ASSERT_EQ(engine->phase(), TrainingPhase::rest);
  ASSERT_NE(find<QLabel>("trainingWarning"), nullptr);
  EXPECT_TRUE(find<QLabel>("trainingWarning")->text().startsWith(QStringLiteral("Durante las max hangs")));
  // The whole rest at this difficulty; the warning must go as soon as work starts again.
  seconds(150);
  EXPECT_EQ(engine->phase(), TrainingPhase::work);
  EXPECT_EQ(find<QLabel>("trainingWarning"), nullptr);

  // The custom plan: the chips give way to six fields; 0 rounds becomes 1.
  click(find<QPushButton>("trainingSettingsButton"));
  // Looked up again, because the sheet was closed and this is a new one with its own field.
  plan = find<QComboBox>("trainingPlanField");
  plan->setCurrentIndex(9);
  settleAll();
  EXPECT_EQ(find("trainingDifficultyEasy"), nullptr);
  // The fields are numbered in the order of the configuration: 0 is the preparation, 3 the rounds.
  auto* rounds = find<QLineEdit>("trainingField3");
  auto* prep = find<QLineEdit>("trainingField0");
  ASSERT_TRUE(rounds && prep);
  // The text is selected first, so that typing replaces the present value and does not add to it.
  rounds->selectAll();
  QTest::keyClicks(rounds, QStringLiteral("0"));
  prep->selectAll();
  QTest::keyClicks(prep, QStringLiteral("x7"));  // letters are refused by the field
  click(find<QPushButton>("trainingApply"));
  // The refused letter leaves 7 s of preparation, and 0 rounds is raised to 1. The four fields
  // left alone keep their values.
  EXPECT_EQ(engine->config(), (TrainingConfig{7, 10, 30, 1, 2, 120}));
  ASSERT_NE(find("trainingInfoSheet"), nullptr);
  EXPECT_EQ(find("trainingDetailsHeading"), nullptr) << "the custom plan has no details";
  EXPECT_EQ(find("trainingResearchHeading"), nullptr) << "nor sources";
}

TEST_F(TrainingScreenTest, TheIntroductionShowsOnceAndASourceThatCannotOpenSaysSo) {
  platform::ui::ManualAnimationClock clock(false);
  // Without the stored mark the program takes this for a first visit.
  extraPrefs_.clear();
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("/training"));
  ASSERT_NE(find<QLabel>("trainingIntroTitle"), nullptr) << "the introduction on the first visit";
  EXPECT_EQ(find<QLabel>("trainingIntroTitle")->text(), QStringLiteral("Climbing-specific training"));
  {
    // The text keeps clear of the button below it.
    auto* body = find<QLabel>("trainingIntroBody");
    auto* gotIt = find<QPushButton>("trainingIntroGotIt");
    ASSERT_TRUE(body && gotIt);
    // Both edges are mapped to the window, as the label and the button need not share a parent and
    // their own coordinates could not be compared.
    const int bodyBottom = body->mapTo(root_->window(), QPoint(0, body->height())).y();
    const int buttonTop = gotIt->mapTo(root_->window(), QPoint(0, 0)).y();
    EXPECT_GE(buttonTop - bodyBottom, 16);
  }
  // Read while the introduction is still open, so a program closed at this point would not show it
  // again.
  EXPECT_EQ(store_->getBool(QStringLiteral("training_intro_seen_v1")), true) << "stored before it opens";
  click(find<QPushButton>("trainingIntroClose"));
  EXPECT_EQ(find("trainingIntroTitle"), nullptr);
  // The same store on the next visit: no introduction.
  extraPrefs_ = store_->keys().isEmpty() ? MemoryPreferencesStore::Values{}
                                         : MemoryPreferencesStore::Values{{"training_intro_seen_v1", true}};
  // open() builds a new store from extraPrefs_, so the mark has to be carried over there by hand.
  open(QStringLiteral("/training"));
  EXPECT_EQ(find("trainingIntroTitle"), nullptr);

  // A source link the launcher cannot open: the failure note.
  platform::device::FakeUrlLauncher launcher;
  launcher.succeed = false;
  // The program keeps a process-wide pointer to this local launcher, so it is taken back at the
  // end of the test, before the launcher is destroyed.
  core::setAppUrlLauncher(&launcher);
  click(find<QPushButton>("trainingInfoButton"));
  ASSERT_NE(find("trainingInfoSheet"), nullptr);
  EXPECT_EQ(find("trainingUnderstood"), nullptr) << "opened from the bar, without the acknowledge button";
  // Why the timer is silent, where this machine has no audio output; nothing where it has one.
  const QString silent =
      platform::device::MediaAudioPlayer({QStringLiteral(DORV_SOURCE_DIR "/assets")}).whyUnavailable();
  if (silent.isEmpty()) {
    EXPECT_EQ(find("trainingSoundsOff"), nullptr);
  } else {
    ASSERT_NE(find<QLabel>("trainingSoundsOff"), nullptr) << "the sheet does not say why the sounds are off";
    // The expected text is built with the sheet's own language and the player's own reason, so it
    // holds whatever that reason is on this machine.
    EXPECT_EQ(find<QLabel>("trainingSoundsOff")->text(),
              core::l10nOf(find("trainingInfoSheet")).trainingSoundsOff(silent));
  }
  click(find<QPushButton>("trainingLink0"));
  // The fake records the attempt even though it reports failure.
  ASSERT_EQ(launcher.launched.size(), 1);
  EXPECT_EQ(launcher.launched[0].toString(), QStringLiteral("https://pmc.ncbi.nlm.nih.gov/articles/PMC11877290/"));
  // The note is searched by its text among the visible labels, as it has no object name to look up
  // here.
  bool noted = false;
  for (QLabel* l : root_->window()->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == QStringLiteral("Failed to open link.")) noted = true;
  EXPECT_TRUE(noted);
  core::setAppUrlLauncher(nullptr);
}

TEST_F(TrainingScreenTest, PictureInPictureShowsOnlyThePhaseOnItsColour) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("/training"));
  ASSERT_NE(screen(), nullptr);
  click(find<core::GradientButton>("trainingMainButton"));
  // 5 s of preparation and 1 s of work, which leaves 4:59 of the warm-up.
  seconds(6);
  // Goes straight to the engine's handler, so the test needs no host to send the message.
  screen()->engine()->handlePlatformCall(QStringLiteral("onPipChanged"), QVariant(true));
  settleAll();
  EXPECT_TRUE(root_->container().read(home::pipModeProvider)) << "the shell hides its bar";
  ASSERT_NE(find("trainingPip"), nullptr);
  EXPECT_EQ(find("trainingMainButton"), nullptr);
  EXPECT_EQ(find<QLabel>("trainingPipLabel")->text(), QStringLiteral("Work"));
  EXPECT_EQ(find<QLabel>("trainingPipTime")->text(), QStringLiteral("4:59"));
  // The same as the phase's own time, since no other phase follows.
  EXPECT_EQ(find<QLabel>("trainingPipTotal")->text(), QStringLiteral("Total: 4:59"));
  const QImage picture = find("trainingPip")->grab().toImage();
  // A point near the corner, away from the labels, so the background is what is measured.
  EXPECT_EQ(picture.pixelColor(5, 5), kWorkRed) << "the page is the phase colour";
  // The warm-up has no later phase, so this skip finishes the run: a tick takes the place of the
  // time and the total goes away.
  screen()->engine()->skipPhase();
  settleAll();
  EXPECT_EQ(find<QLabel>("trainingPipTime")->text(), QStringLiteral("✓"));
  EXPECT_EQ(find("trainingPipTotal"), nullptr);
  // A report without an argument counts as off, which brings back the normal page and the shell's
  // bar.
  screen()->engine()->handlePlatformCall(QStringLiteral("onPipChanged"), QVariant());
  settleAll();
  EXPECT_EQ(find("trainingPip"), nullptr);
  EXPECT_FALSE(root_->container().read(home::pipModeProvider));
}

// The screen in prepare, work, rest and finished, at a narrow and a wide window, in both themes,
// in Slovak and Russian, written to the test output for a person to look at; the ring is drawn
// in the phase colour and the compact window drops the instruction card.
TEST_F(TrainingScreenTest, PicturesOfEachPhase) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        // Eight rounds, from two languages, two themes and two widths, each with a program of its
        // own, so no phase or sheet is carried over.
        open(QStringLiteral("/training"), QString::fromLatin1(language), dark, QSize(width, 860));
        ASSERT_NE(screen(), nullptr);
        TrainingEngine* e = screen()->engine();
        // Set on the engine directly, which spares the trip through the settings sheet and gives a
        // plan with a rest phase to draw.
        e->applyChoice(QStringLiteral("hang-max"), TrainingDifficulty::medium, kDefaultCustomValues);
        const QString base = QStringLiteral("training_%1_%2_%3_").arg(language).arg(dark ? "dark" : "light").arg(width);
        click(find<core::GradientButton>("trainingMainButton"));
        seconds(2);
        ::dorv::test::renderToPng(root_.get(), base + "prepare");
        // The last 3 s of the preparation and 4 s of work, so 6 of 10 seconds are left and the top
        // of the ring is still filled.
        seconds(3 + 4);
        ::dorv::test::renderToPng(root_.get(), base + "work");
        auto* ring = find<TrainingRing>("trainingRing");
        ASSERT_NE(ring, nullptr);
        const QImage picture = ring->grab().toImage();
        // The size comes from the widget's own layout, so the sample point below follows the ring
        // at both widths.
        const RingLayout& r = ring->ringLayout();
        ASSERT_TRUE(r.ringAllowed);
        // The top of the ring is filled (6 of 10 seconds left) in the work red.
        const int top = std::max(0, (ring->height() - r.size - (r.nextLine ? 42 : 0)) / 2);
        // Half the line width below the ring's upper edge lies the middle of its stroke: at size
        // 220 the stroke is 10 wide and the point 5 down. Two pixels to the right keep it off the
        // very start of the arc.
        const QColor atTop = picture.pixelColor(ring->width() / 2 + 2, top + int(std::max(6.0, r.size / 22.0) / 2));
        // Red and green may differ by less than 60 together, which leaves room for smoothed edges;
        // blue is not compared.
        EXPECT_LT(std::abs(atTop.red() - kWorkRed.red()) + std::abs(atTop.green() - kWorkRed.green()), 60)
            << base.toStdString() << " " << atTop.name().toStdString();
        // At 800 the body is about as high as wide: compact, without the instruction card; beside
        // the rail at 1360 it is higher than wide and keeps the card with the work cue.
        const bool compact = width == 800;
        EXPECT_EQ(screen()->bodyLayout().compact, compact) << base.toStdString();
        EXPECT_EQ(find("trainingInstructionCard") == nullptr, compact) << base.toStdString();
        // Uses up the 6 s of work left, so that the rest has just begun.
        seconds(6);
        ASSERT_EQ(e->phase(), TrainingPhase::rest);
        ::dorv::test::renderToPng(root_.get(), base + "rest");
        e->skipPhase();
        // Max Hangs at medium has 20 phases (preparation, 10 work, 8 rest, 1 break), so 40 skips
        // are enough, and the bound ends the loop if a skip stops working.
        for (int i = 0; i < 40 && e->phase() != TrainingPhase::finished; ++i) e->skipPhase();
        settleAll();
        ::dorv::test::renderToPng(root_.get(), base + "finished");
        EXPECT_EQ(e->phase(), TrainingPhase::finished);
        // The sheets are drawn at the narrow width alone. Applying the settings opens the
        // information sheet, so the second picture needs no further click.
        if (width == 800) {
          click(find<QPushButton>("trainingSettingsButton"));
          ::dorv::test::renderToPng(root_.get(), base + "settings");
          click(find<QPushButton>("trainingApply"));
          ::dorv::test::renderToPng(root_.get(), base + "information");
        }
      }
}

TEST_F(TrainingScreenTest, DecorationsRestUnderReducedMotion) {
  platform::ui::ManualAnimationClock clock(true);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("/training"));
  // Both widgets are kept across the change of the setting, so the checks show that the running
  // ones stop and start again and are not replaced.
  auto* backdrop = find<DiscoBackdrop>("trainingBackdrop");
  auto* pulse = find<PhasePulse>("trainingRingCard");
  ASSERT_TRUE(backdrop && pulse);
  EXPECT_TRUE(backdrop->isActive());
  EXPECT_TRUE(pulse->isActive());
  // The setting belongs to the whole process, so it is turned off again below; left on, it would
  // also change later tests.
  platform::ui::UiSettings::instance().setReduceAnimations(true);
  settleAll();
  EXPECT_FALSE(backdrop->isActive());
  EXPECT_FALSE(pulse->isActive());
  // Reduced, the instruction card comes and goes at once.
  click(find<core::GradientButton>("trainingMainButton"));
  auto* card = find("trainingInstructionCard");
  ASSERT_NE(card, nullptr);
  // Qt's value for "no limit": the card is not held at a height that an animation has yet to open
  // up.
  EXPECT_EQ(card->maximumHeight(), QWIDGETSIZE_MAX);
  click(find<QPushButton>("trainingResetButton"));
  // Gone as soon as the program has settled, with no time given to an animation.
  EXPECT_EQ(find("trainingInstructionCard"), nullptr);
  platform::ui::UiSettings::instance().setReduceAnimations(false);
  settleAll();
  EXPECT_TRUE(backdrop->isActive());
  // Otherwise it grows to its height.
  click(find<core::GradientButton>("trainingMainButton"));
  card = find("trainingInstructionCard");
  ASSERT_NE(card, nullptr);
  EXPECT_LT(card->maximumHeight(), 20) << "it starts from nothing";
  // Moves the animations on by 400, enough for the card to open fully; the limit on its height is
  // then lifted so that longer text can still make it grow.
  clock.advance(400);
  settleAll();
  EXPECT_EQ(card->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_GT(card->height(), 30);
  // The program is taken down while the local animation clock still exists; the fixture's
  // destructor runs only after that clock is gone.
  root_.reset();
  settleAll();
}

}  // namespace
}  // namespace dorv::training
