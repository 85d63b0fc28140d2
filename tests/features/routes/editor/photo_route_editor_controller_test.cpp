// The editor controller's detection runs (stages, progress, failures, repeated taps), its photo
// sources and scans, what it mirrors of the attached editor, and when it notifies.
#include "features/routes/presentation/editor/photo_route_editor_controller.h"

#include "app/register_program.h"
#include "features/holddetect/register_holddetect.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "tests/support/settle.h"

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {
using holddetect::ScannedHold;

using namespace std::chrono_literals;

// A small triangle with a base of 0.02 and a height of 0.02, hence the area 0.0002.
ScannedHold scanned(double x) { return {{x - 0.01, 0.5, x + 0.01, 0.5, x, 0.52}, x, 0.5, 0.0002}; }

// Runs the controller against a detector that the test answers by hand. Each run stays suspended
// until answer() or fail(), and time and frames move only when the test moves them, so the states
// in between can be checked.
class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() {
    platform::async::setFrameHooks(&frames_);
    HoldDetection detection;
    // The path is read when the controller asks for it, not when the fixture is built.
    detection.modelPath = [this](platform::state::ProviderContainer&) -> platform::async::Task<std::optional<QString>> {
      co_return modelPath_;
    };
    detection.run = [this](QString, DetectImageSource,
                           std::function<void(int)> onStage) -> platform::async::Task<QList<ScannedHold>> {
      // Shared, because both the waiting coroutine and the test's list of runs need it until the
      // answer arrives.
      auto answer = std::make_shared<platform::async::Completer<QList<ScannedHold>>>();
      runs_.push_back({answer, onStage});
      co_return co_await answer->future();
    };
    controller_ = std::make_unique<PhotoRouteEditorController>(detection);
    QObject::connect(controller_.get(), &PhotoRouteEditorController::changed, [this] {
      ++notifications_;
      // Records the stage with its progress to four decimals, as in "... @0.0800", so the tests
      // can look back at stages that have already passed.
      if (controller_->stageText())
        stages_.append(*controller_->stageText() + QStringLiteral(" @%1").arg(controller_->progress(), 0, 'f', 4));
    });
    controller_->bind(&container_, l10n_);
  }
  ~ControllerTest() override {
    // The controller goes first, then pending work is run to its end while the scheduler and the
    // frame hooks still exist. The hooks are held as a global pointer to a member, so they are
    // cleared before the members are destroyed.
    controller_.reset();
    settle();
    platform::async::setFrameHooks(nullptr);
  }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .frames = &frames_}); }
  // Starts the run without waiting for its end. When this returns, a photo to scan leaves the
  // controller busy, with its run waiting in runs_.
  void detect() {
    platform::async::detach(controller_->detectHolds());
    settle();
  }
  // The current run: its stages, then its answer.
  void answer(QList<ScannedHold> holds) {
    ASSERT_FALSE(runs_.empty());
    // A copy, since completing this run can start the next photo's, and the push_back may then
    // move the elements of runs_.
    auto run = runs_.back();
    run.onStage(1);
    run.onStage(2);
    run.onStage(3);
    run.answer->complete(std::move(holds));
    settle();
  }
  void fail() {
    ASSERT_FALSE(runs_.empty());
    runs_.back().answer->completeError(std::make_exception_ptr(std::runtime_error("detector")));
    settle();
  }

  struct Run {
    std::shared_ptr<platform::async::Completer<QList<ScannedHold>>> answer;
    std::function<void(int)> onStage;
  };
  platform::async::FakeScheduler fake_;
  // Declared after fake_, which it refers to, so it is destroyed first. The container likewise
  // outlives the controller bound to it.
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  platform::async::ManualFrameHooks frames_;
  platform::state::ProviderContainer container_;
  std::shared_ptr<const l10n::AppLocalizations> l10n_ = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  std::optional<QString> modelPath_ = QStringLiteral("/model");
  std::vector<Run> runs_;
  std::unique_ptr<PhotoRouteEditorController> controller_;
  int notifications_ = 0;
  QStringList stages_;
};

TEST_F(ControllerTest, WithoutPhotosNothingHappens) {
  detect();
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(controller_->allRecognised());
  EXPECT_FALSE(controller_->busy());
  EXPECT_EQ(notifications_, 0);
}

TEST_F(ControllerTest, OnePhotoShowsStagesWithoutAPrefix) {
  controller_->setPhotos({QStringLiteral("/tmp/a.jpg")});
  detect();
  EXPECT_TRUE(controller_->busy());
  answer({scanned(0.3), scanned(0.6)});
  // The loading stage shows 0.08 before the detector has reported anything of its own.
  EXPECT_EQ(stages_.first(), l10n_->holdScanStageLoad() + " @0.0800");
  EXPECT_TRUE(stages_.contains(l10n_->holdScanStageOutlines() + " @0.9000"));
  EXPECT_FALSE(controller_->busy());
  EXPECT_FALSE(controller_->stageText());
  // The duration is "0.0" because the fake clock was never moved.
  EXPECT_EQ(controller_->doneText(), l10n_->holdScanDone(2, "0.0"));
  EXPECT_TRUE(controller_->allRecognised());
  EXPECT_TRUE(controller_->detectShown());
}

TEST_F(ControllerTest, ThreePhotosPrefixTheirStagesAndAFailureOnTheSecondKeepsTheFirst) {
  controller_->setPhotos({QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg"), QStringLiteral("/c.jpg")});
  detect();
  answer({scanned(0.3)});
  // The first answer alone starts the second photo's run; the photos are scanned one after
  // another.
  ASSERT_EQ(runs_.size(), 2u);
  runs_.back().onStage(3);
  settle();
  EXPECT_EQ(controller_->stageText(), QStringLiteral("(2/3) ") + l10n_->holdScanStageOutlines());
  // The photos already done plus the share of the current one, over the number in this run: 1.9 /
  // 3, about 0.63.
  EXPECT_DOUBLE_EQ(controller_->progress(), (1 + 0.9) / 3);
  fail();
  EXPECT_EQ(runs_.size(), 2u) << "the loop ends at the failure";
  EXPECT_EQ(controller_->doneText(), l10n_->holdScanFailed());
  // Results are stored photo by photo, so the failure loses only the photo it struck.
  EXPECT_NE(controller_->scanFor("/a.jpg"), nullptr);
  EXPECT_EQ(controller_->scanFor("/b.jpg"), nullptr);
  EXPECT_FALSE(controller_->busy());
  // The next run starts at the second photo: two left, so "(1/2)".
  stages_.clear();
  detect();
  EXPECT_EQ(runs_.size(), 3u);
  EXPECT_EQ(controller_->stageText(), QStringLiteral("(1/2) ") + l10n_->holdScanStageLoad());
}

TEST_F(ControllerTest, TheTickerTheDoneTextAndRepeatedTaps) {
  controller_->setPhotos({QStringLiteral("/a.jpg")});
  detect();
  fake_.advance(450ms);
  settle();
  // After 450 ms the last tick was at 400 ms, so the shown time lags behind the clock.
  EXPECT_DOUBLE_EQ(controller_->elapsed(), 0.4) << "refreshed every 200 ms";
  fake_.advance(750ms);
  answer({scanned(0.3)});
  // The done text takes the full 450 + 750 = 1200 ms, not the last tick.
  EXPECT_EQ(controller_->doneText(), l10n_->holdScanDone(1, "1.2"));
  fake_.advance(4999ms);
  settle();
  EXPECT_TRUE(controller_->doneText());
  fake_.advance(1ms);
  settle();
  EXPECT_FALSE(controller_->doneText()) << "the result text lives 5 s";
  // Everything scanned: taps show and hide the outlines without scanning.
  detect();
  EXPECT_FALSE(controller_->scansVisible());
  detect();
  EXPECT_TRUE(controller_->scansVisible());
  EXPECT_EQ(runs_.size(), 1u);
  // A new photo is scanned alone, and all outlines show again.
  detect();
  // The tap just before hid the outlines, so showing them again at the end is the new scan's
  // doing.
  controller_->setPhotos({QStringLiteral("/a.jpg"), QStringLiteral("/new.jpg")});
  detect();
  EXPECT_EQ(runs_.size(), 2u);
  answer({});
  EXPECT_EQ(controller_->doneText(), l10n_->holdScanDone(0, "0.0")) << "a scan without holds still reports its count";
  EXPECT_TRUE(controller_->scansVisible());
}

TEST_F(ControllerTest, SourcesAndRenamedScans) {
  controller_->setPhotos({QStringLiteral("/f.jpg")},
                         {QStringLiteral("http://x/a.jpg"), QStringLiteral("http://x/b.jpg")});
  QStringList keys;
  for (const DetectSource& s : controller_->sources()) keys << s.key;
  // The files are passed first, but the URLs are listed first, the same numbering that places
  // holds on photos.
  EXPECT_EQ(keys, (QStringList{"http://x/a.jpg", "http://x/b.jpg", "/f.jpg"}));
  controller_->setPhotos({QStringLiteral("/f.jpg")},
                         {QStringLiteral("http://x/b.jpg"), QStringLiteral("http://x/a.jpg")});
  EXPECT_EQ(controller_->sources()[0].key, QStringLiteral("http://x/b.jpg"));
  EXPECT_EQ(notifications_, 0) << "setPhotos does not notify";
  controller_->renameScan(QStringLiteral("/unknown"), QStringLiteral("/x"));
  EXPECT_EQ(notifications_, 0);
  controller_->setPhotos({QStringLiteral("/f.jpg")});
  detect();
  answer({scanned(0.5)});
  const int before = notifications_;
  controller_->renameScan(QStringLiteral("/f.jpg"), QStringLiteral("http://x/f.jpg"));
  // The scan is now found under the new key as well, so views must redraw. Renaming an unknown key
  // found nothing and stayed silent.
  EXPECT_EQ(notifications_, before + 1);
  ASSERT_NE(controller_->scanFor(QStringLiteral("http://x/f.jpg")), nullptr);
  EXPECT_NE(controller_->scanFor(QStringLiteral("/f.jpg")), nullptr) << "the old entry stays";
}

TEST_F(ControllerTest, StatusDuringABuildWaitsForTheEndOfTheFrame) {
  {
    // While this scope is alive a status change is stored but not announced, as listeners must not
    // be told to rebuild in the middle of a build.
    PhotoRouteEditorController::BuildScope building;
    controller_->updateStatus(2, false);
    controller_->updateCanUndo(true);
    EXPECT_EQ(notifications_, 0);
  }
  // Leaving the scope does not send the notification either; it waits for the frame to end, and
  // both updates are merged into one.
  EXPECT_EQ(notifications_, 0);
  frames_.endFrame();
  EXPECT_EQ(notifications_, 1) << "one notification after the frame";
  controller_->updateStatus(2, false);
  EXPECT_EQ(notifications_, 1) << "an unchanged status does not notify";
  controller_->updateStatus(3, true);
  EXPECT_EQ(notifications_, 2) << "outside a frame at once";
  EXPECT_EQ(controller_->overlapCount(), 3);
}

TEST_F(ControllerTest, AttachAndTheLateDetachOfThePreviousEditor) {
  // The two objects serve only as identities: detach acts only when its caller is the editor
  // attached last.
  QObject first, second;
  int zooms = 0;
  controller_->attach(
      {}, {}, [&] { ++zooms; }, true, &first);
  EXPECT_TRUE(controller_->attached());
  EXPECT_EQ(notifications_, 1);
  controller_->attach(
      {}, {}, [&] { zooms += 10; }, true, &second);
  EXPECT_EQ(notifications_, 1) << "already attached, same visibility";
  controller_->detach(&first);
  EXPECT_TRUE(controller_->attached()) << "the previous editor's late detach is ignored";
  controller_->stepZoom();
  // Only the second editor's callback ran. The first one's would have added 1.
  EXPECT_EQ(zooms, 10);
  controller_->detach(&second);
  EXPECT_FALSE(controller_->attached());
  EXPECT_EQ(notifications_, 2);
}

// Through the program's wiring: no model on this desktop, so the module page opens instead.
TEST(ControllerWiringTest, WithoutAModelTheDetectButtonOpensTheModulePage) {
  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useFake(fake);
  // Called before the container is built, so that the detection below comes from the program's own
  // registration and not from a fake.
  app::registerProgram();
  platform::device::MemoryPreferencesStore prefs;
  // Preferences live in memory and no user is signed in. The detection is the real module's, which
  // here finds no model to run.
  platform::state::ProviderContainer container(
      {core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs)),
       auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()),
       holdDetectionProvider.overrideWithValue(holddetect::holdDetection())});
  PhotoRouteEditorController controller;
  controller.bind(&container, l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk")));
  controller.setPhotos({QStringLiteral("/a.jpg")});
  int opened = 0;
  controller.onOpenModuleInfo = [&] { ++opened; };
  platform::async::detach(controller.detectHolds());
  ::dorv::test::settleUntilIdle({.scheduler = &fake});
  EXPECT_EQ(opened, 1);
  // The run ends before any stage: nothing stays busy, no text is left, and no empty scan is
  // stored that would count the photo as recognised.
  EXPECT_FALSE(controller.busy());
  EXPECT_FALSE(controller.stageText());
  EXPECT_FALSE(controller.doneText());
  EXPECT_EQ(controller.scanFor(QStringLiteral("/a.jpg")), nullptr);
}

}  // namespace
}  // namespace dorv::routes::editor
