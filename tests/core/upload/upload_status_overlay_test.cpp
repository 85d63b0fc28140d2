/*
 * Shows the real overlay in a widget tree and feeds it from the real jobs object, with a fake
 * clock and tasks the test finishes by hand. A test changes a job, calls settle so the change
 * reaches the widgets, and then reads the pills. Pills are listed newest first and at most two are
 * shown, so an index refers to the order of starting, counted backwards. Texts are compared in
 * English, and some states are also rendered to images.
 */
#include "core/upload/upload_status_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/theme/app_theme.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "tests/support/scoped_language.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
using namespace std::chrono_literals;

class QuietDiagnostics final : public UploadDiagnostics {
 public:
  void breadcrumb(const QString&, const QString&) override {}
  void recordError(std::exception_ptr, const QString&, const QString&) override {}
};

// A task held open by its completer. Both members are shared with the running coroutine, so the
// test can report progress or end the task after fn has returned.
struct Step {
  std::shared_ptr<async::Completer<void>> done = std::make_shared<async::Completer<void>>();
  std::shared_ptr<std::optional<UploadProgress>> progress = std::make_shared<std::optional<UploadProgress>>();
  UploadTaskFn fn() const {
    auto d = done;
    auto p = progress;
    return [d, p](UploadProgress progress) -> async::Task<void> {
      *p = progress;
      async::Task<void> waiting = d->future();
      co_await waiting;
    };
  }
};

class UploadOverlayTest : public ::testing::Test {
 protected:
  // Declared first, so English is in force before any widget is built and until the others are
  // gone; the status texts below depend on it.
  const ::dorv::test::ScopedLanguage english_{"en"};
  UploadOverlayTest() : use_(fake_) {
    // A process-wide switch, turned back on in the destructor so that later tests are not
    // affected.
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(false);
    scope_ = new platform::state::ProviderScope(std::make_unique<platform::state::ProviderContainer>(
        std::vector<platform::state::Override>{uploadJobsSettingsProvider.overrideWithValue(
            UploadJobsSettings{&fake_, std::make_shared<QuietDiagnostics>(),
                               [] { return std::optional<QString>("u1"); }, std::nullopt})}));
    page_ = new QWidget;
    page_->setStyleSheet("background:#eef2f8;");
    scope_->setChild(page_);
    // Owned by page_, as page_ is by scope_, so deleting scope_ removes the whole tree.
    overlay_ = new UploadStatusOverlay(page_);
    scope_->resize(420, 640);
    scope_->show();
    QApplication::processEvents();
  }
  ~UploadOverlayTest() override {
    // Done in the body because the widgets and their container use fake_, which is destroyed after
    // it.
    delete scope_;
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(true);
  }
  UploadJobs& jobs() { return scope_->container().notifier(uploadJobsProvider); }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_}); }
  QStringList shownIds() {
    QStringList ids;
    for (auto* pill : overlay_->pills()) ids << pill->job().id;
    return ids;
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  platform::state::ProviderScope* scope_;
  QWidget* page_;
  UploadStatusOverlay* overlay_;
};

TEST_F(UploadOverlayTest, NothingWithoutJobsAndTheTwoNewestOnTop) {
  EXPECT_FALSE(overlay_->isVisible());
  Step a, b, c;
  async::test::capture(jobs().run("Route A", a.fn()));
  async::test::capture(jobs().run("Route B", b.fn()));
  async::test::capture(jobs().run("Route C", c.fn()));
  settle();
  EXPECT_TRUE(overlay_->isVisible());
  // Three jobs run but two pills appear: job0 is held back until a newer one leaves.
  EXPECT_EQ(shownIds(), QStringList({"job2", "job1"}));
  EXPECT_LE(overlay_->width(), UploadStatusOverlay::kMaxWidth);
  // Narrow window: 78 px above the bottom edge.
  EXPECT_EQ(page_->height() - overlay_->geometry().bottom() - 1, 78);
  // Now the lower pill, for job1. When job2 goes it must move up as the same object rather than be
  // rebuilt.
  auto* keptPill = overlay_->pills()[1];
  jobs().dismiss("job2");
  settle();
  EXPECT_EQ(shownIds(), QStringList({"job1", "job0"}));
  EXPECT_EQ(overlay_->pills()[0], keptPill);  // keyed by job id: the same pill
  scope_->resize(1000, 640);
  settle();
  // QRect::bottom is the last row inside the rectangle, hence the extra 1: on a page 640 high, 640
  // - 621 - 1 gives 18. The wide window drops the larger gap of the narrow one.
  EXPECT_EQ(page_->height() - overlay_->geometry().bottom() - 1, 18);
}

TEST_F(UploadOverlayTest, StatusTextsSpinnerAndFailedActions) {
  Step quiet, reporting, failing;
  async::test::capture(jobs().run("Quiet", quiet.fn()));
  async::test::capture(jobs().run("Reporting", reporting.fn()));
  (**reporting.progress)(0.3);
  // 10 s is past the 8 s limit plus a tick, so both jobs count as stalled.
  fake_.advance(10s);
  settle();
  auto pills = overlay_->pills();
  ASSERT_EQ(pills.size(), 2);
  EXPECT_EQ(pills[0]->statusText(), "Waiting for connection 30 %");
  EXPECT_FALSE(pills[0]->showsSpinner());  // the ring keeps 30 %
  EXPECT_EQ(pills[1]->statusText(), "Waiting for connection 0 %");
  // Without any progress there is no part of a ring to show, so the spinner stands in for it.
  EXPECT_TRUE(pills[1]->showsSpinner());
  (**reporting.progress)(0.456);
  settle();
  // 0.456 is rounded to 46 and not cut to 45. The report also ends the waiting text.
  EXPECT_EQ(overlay_->pills()[0]->statusText(), "Uploading 46 %");
  EXPECT_EQ(overlay_->pills()[0]->accessibleName(), "Reporting, Uploading 46 %");
  dorv::test::renderToPng(scope_, "upload_overlay_uploading");

  // A third job pushes Quiet out of view: pill 0 is now this one and pill 1 is Reporting.
  async::test::capture(jobs().run("Route with photos", failing.fn()));
  failing.done->completeError(std::runtime_error("offline"));
  settle();
  auto* failedPill = overlay_->pills()[0];
  EXPECT_EQ(failedPill->statusText(), "Upload failed");
  auto* retry = failedPill->findChild<QWidget*>("uploadRetry");
  auto* dismiss = failedPill->findChild<QWidget*>("uploadDismiss");
  ASSERT_TRUE(retry && dismiss);
  EXPECT_TRUE(retry->isVisible());
  // The button exists in an uploading pill too and is merely hidden, so findChild does not return
  // null here.
  EXPECT_FALSE(overlay_->pills()[1]->findChild<QWidget*>("uploadRetry")->isVisible());
  dorv::test::renderToPng(scope_, "upload_overlay_failed");
  // The theme is global, so it is set back to light after the image.
  AppTheme::setCurrent(AppTheme::darkTheme());
  page_->setStyleSheet("background:#0f1422;");
  scope_->update();
  dorv::test::renderToPng(scope_, "upload_overlay_failed_dark");
  AppTheme::setCurrent(AppTheme::lightTheme());

  *failing.done = async::Completer<void>();
  // The completer was replaced just before the click; with the old one the retried task would fail
  // at once.
  QTest::mouseClick(retry, Qt::LeftButton);
  settle();
  EXPECT_EQ(overlay_->pills()[0]->job().phase, UploadPhase::uploading);
  EXPECT_EQ(overlay_->pills()[0]->statusText(), "Uploading 0 %");
  failing.done->completeError(std::runtime_error("offline"));
  settle();
  // Looked up again from the current pill, since settling in between may have changed the list.
  QTest::mouseClick(overlay_->pills()[0]->findChild<QWidget*>("uploadDismiss"), Qt::LeftButton);
  settle();
  EXPECT_EQ(shownIds(), QStringList({"job1", "job0"}));
}

TEST_F(UploadOverlayTest, ADoneJobShowsUploadedThenLeaves) {
  Step s;
  async::test::capture(jobs().run("Route A", s.fn()));
  s.done->complete();
  settle();
  ASSERT_EQ(overlay_->pills().size(), 1);
  EXPECT_EQ(overlay_->pills()[0]->statusText(), "Uploaded");
  dorv::test::renderToPng(scope_, "upload_overlay_done");
  // Exactly the time a finished job stays listed; with no pill left the overlay hides itself.
  fake_.advance(3s);
  settle();
  EXPECT_FALSE(overlay_->isVisible());
}

}  // namespace
}  // namespace dorv::core
