#include "core/upload/upload_jobs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/upload/leave_reasons.h"
#include "platform/device/directories.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
using namespace std::chrono_literals;
using async::test::capture;

class RecordingDiagnostics final : public UploadDiagnostics {
 public:
  struct Error {
    QString kind, context, text;
  };
  QStringList crumbs;
  QList<Error> errors;
  void breadcrumb(const QString& category, const QString& text) override { crumbs << category + ": " + text; }
  void recordError(std::exception_ptr error, const QString& kind, const QString& context) override {
    errors.append({kind, context, async::describeError(error)});
  }
};

// A task the test drives: it waits on a completer, reporting through the progress it was given.
struct ControlledTask {
  std::shared_ptr<std::optional<UploadProgress>> progress = std::make_shared<std::optional<UploadProgress>>();
  std::shared_ptr<async::Completer<void>> finish = std::make_shared<async::Completer<void>>();
  std::shared_ptr<int> starts = std::make_shared<int>(0);

  UploadTaskFn fn() const {
    auto progress = this->progress;
    auto finish = this->finish;
    auto starts = this->starts;
    return [progress, finish, starts](UploadProgress p) -> async::Task<void> {
      ++*starts;
      *progress = p;
      async::Task<void> waiting = finish->future();
      co_await waiting;
    };
  }
  void report(double f) const { (**progress)(f); }
  void succeed() const { finish->complete(); }
  void fail(const char* why) const { finish->completeError(std::runtime_error(why)); }
  // A fresh completer for the next run (a retry).
  void rearm() const { *finish = async::Completer<void>(); }
};

class UploadJobsTest : public ::testing::Test {
 protected:
  UploadJobsTest()
      : use_(fake_),
        uids_(async::StreamController<std::optional<QString>>::broadcast()),
        container_(std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            uploadJobsSettingsProvider.overrideWithValue(UploadJobsSettings{
                &fake_, diagnostics_, [] { return std::optional<QString>("u1"); }, uids_.stream()})})) {}

  UploadJobs& jobs() { return container_->notifier(uploadJobsProvider); }
  QList<UploadJob> list() { return container_->read(uploadJobsProvider); }
  UploadJob only() {
    const auto l = list();
    EXPECT_EQ(l.size(), 1);
    return l.value(0);
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  std::shared_ptr<RecordingDiagnostics> diagnostics_ = std::make_shared<RecordingDiagnostics>();
  async::StreamController<std::optional<QString>> uids_;
  std::unique_ptr<platform::state::ProviderContainer> container_;
};

TEST_F(UploadJobsTest, ProgressIsClampedAndAQuietJobStallsAfter8s) {
  ControlledTask task;
  auto run = capture(jobs().run("Route A", task.fn(), {{"kind", "route"}, {"wallId", "w1"}}));
  EXPECT_EQ(only().id, "job0");
  EXPECT_EQ(only().phase, UploadPhase::uploading);
  EXPECT_TRUE(leaveReasons().contains("uploads"));
  task.report(-0.5);
  EXPECT_EQ(only().progress, 0.0);
  task.report(1.7);
  EXPECT_EQ(only().progress, 1.0);
  task.report(0.3);
  fake_.advance(8s);  // the tick at 8 s: exactly 8 s without a report is not yet stalled
  EXPECT_FALSE(only().stalled);
  fake_.advance(2s);
  EXPECT_TRUE(only().stalled);
  EXPECT_DOUBLE_EQ(only().progress, 0.3);
  task.report(0.4);  // clears at once, without waiting for a tick
  EXPECT_FALSE(only().stalled);
  EXPECT_FALSE(run->done);
  EXPECT_EQ(diagnostics_->crumbs.value(0), "upload: start route");
}

TEST_F(UploadJobsTest, AJobWithoutAnyReportStallsAtTheFirstTickAfter8s) {
  ControlledTask task;
  capture(jobs().run("Feedback", task.fn()));
  fake_.advance(8s);
  EXPECT_FALSE(only().stalled);
  fake_.advance(2s);
  EXPECT_TRUE(only().stalled);
  EXPECT_EQ(only().progress, 0.0);
  EXPECT_EQ(diagnostics_->crumbs.value(0), "upload: start Feedback");  // no kind: the label
}

TEST_F(UploadJobsTest, AFinishedJobShowsDoneFor3sThenGoes) {
  ControlledTask task;
  auto run = capture(jobs().run("Route A", task.fn()));
  task.report(0.5);
  task.succeed();
  EXPECT_TRUE(run->done);
  EXPECT_EQ(only().phase, UploadPhase::done);
  EXPECT_EQ(only().progress, 1.0);
  EXPECT_FALSE(leaveReasons().contains("uploads"));
  jobs().retry("job0");  // a finished job has no task any more
  EXPECT_EQ(only().phase, UploadPhase::done);
  fake_.advance(2999ms);
  EXPECT_EQ(list().size(), 1);
  fake_.advance(1ms);
  EXPECT_TRUE(list().isEmpty());
  fake_.advance(2s);
  EXPECT_EQ(fake_.pendingCount(), 0);  // the watch stops with nothing uploading
  EXPECT_TRUE(diagnostics_->crumbs.contains("upload: done"));
}

TEST_F(UploadJobsTest, FailuresAreReportedKeptAndRetriedFromZero) {
  ControlledTask task;
  auto run = capture(jobs().run("Route A", task.fn()));
  task.report(0.6);
  task.fail("storage unavailable");
  EXPECT_TRUE(run->done);
  EXPECT_FALSE(run->error);  // run never fails
  EXPECT_EQ(only().phase, UploadPhase::failed);
  EXPECT_DOUBLE_EQ(only().progress, 0.6);
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
  EXPECT_EQ(diagnostics_->errors[0].context, "Route A");
  EXPECT_TRUE(diagnostics_->crumbs.contains("upload: failed: storage unavailable"));
  EXPECT_TRUE(leaveReasons().contains("uploads"));
  fake_.advance(60s);
  EXPECT_EQ(list().size(), 1);  // stays until dismissed

  for (int attempt = 2; attempt <= 3; ++attempt) {
    task.rearm();
    jobs().retry("job0");
    EXPECT_EQ(*task.starts, attempt);
    EXPECT_EQ(only().phase, UploadPhase::uploading);
    EXPECT_EQ(only().progress, 0.0);
    jobs().retry("job0");  // running: no second execution
    EXPECT_EQ(*task.starts, attempt);
    task.fail("again");
    EXPECT_EQ(only().phase, UploadPhase::failed);
  }
  EXPECT_EQ(diagnostics_->errors.size(), 3);
  jobs().dismiss("job0");
  EXPECT_TRUE(list().isEmpty());
  EXPECT_FALSE(leaveReasons().contains("uploads"));
  jobs().retry("job0");
  jobs().retry("nope");
  EXPECT_TRUE(list().isEmpty());
}

TEST_F(UploadJobsTest, AnAbortRemovesTheJobWithoutAReport) {
  auto run = capture(jobs().run("Generated", [](UploadProgress) -> async::Task<void> {
    throw UploadAbort();
    co_return;
  }));
  EXPECT_TRUE(run->done);
  EXPECT_TRUE(list().isEmpty());
  EXPECT_TRUE(diagnostics_->errors.isEmpty());
}

TEST_F(UploadJobsTest, ADismissedRunningJobRunsOnUnseen) {
  ControlledTask kept, hidden;
  capture(jobs().run("A", kept.fn()));
  capture(jobs().run("B", hidden.fn()));
  EXPECT_EQ(list().size(), 2);
  jobs().dismiss("job1");
  hidden.report(0.9);
  hidden.fail("late");
  ASSERT_EQ(list().size(), 1);
  EXPECT_EQ(list()[0].id, "job0");
  EXPECT_EQ(diagnostics_->errors.size(), 1);  // the late failure is still reported
}

TEST_F(UploadJobsTest, AnotherUserSigningInCancelsTheRunningTasks) {
  ControlledTask task;
  bool storageCancelled = false;
  auto run = capture(jobs().run("Route A", task.fn()));
  (*task.progress)->onCancel([&] { storageCancelled = true; });
  task.report(0.2);
  uids_.add(QString("u1"));  // the same user again: nothing happens
  EXPECT_FALSE((*task.progress)->isCancelled());
  uids_.add(QString("u2"));
  EXPECT_TRUE(storageCancelled);
  EXPECT_THROW(task.report(0.5), UploadCancelled);  // the task stops before its next write
  EXPECT_THROW((*task.progress)->ensureActive(), UploadCancelled);
  task.fail("stopped");
  EXPECT_TRUE(run->done);
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
  EXPECT_TRUE(list().isEmpty());  // never retried under the new account
}

TEST_F(UploadJobsTest, AUserChangeAfterTheSessionEndedStillCancels) {
  ControlledTask task;
  capture(jobs().run("Route A", task.fn()));
  container_.reset();  // the session root drops the container first
  EXPECT_FALSE(leaveReasons().contains("uploads"));
  EXPECT_EQ(fake_.pendingCount(), 0);  // the watch timer went with it
  uids_.add(std::nullopt);             // then the sign-out arrives
  EXPECT_THROW(task.report(0.5), UploadCancelled);
  task.succeed();  // a late result touches nothing
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
}

TEST_F(UploadJobsTest, ALateResultAfterDisposalTouchesNothing) {
  ControlledTask task;
  auto run = capture(jobs().run("Route A", task.fn()));
  container_.reset();
  task.report(0.5);  // same user still signed in: reports go nowhere
  task.succeed();
  EXPECT_TRUE(run->done);
  EXPECT_TRUE(diagnostics_->errors.isEmpty());
  EXPECT_FALSE(leaveReasons().contains("uploads"));
}

// A job's temporary files stay while it is listed (a failed job is retried with them) and go when
// it leaves the list: 3 s after it is done, when it is dismissed, or, dismissed while its task still
// ran, once that task has ended. Files outside the temporary folder are never touched.
TEST(UploadJobFiles, AreRemovedWhenTheJobHasLeftTheListAndItsTaskEnded) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  QTemporaryDir root;
  auto directories = std::make_shared<platform::device::FolderDirectories>(root.path());
  auto make = [&](const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
    return path;
  };
  const QString own = make(root.filePath("own.jpg"));  // the user's own photo, picked as it was
  UploadJobsSettings settings{&fake, std::make_shared<RecordingDiagnostics>(), [] { return std::optional<QString>("u1"); }};
  settings.directories = directories;
  platform::state::ProviderContainer container(
      std::vector<platform::state::Override>{uploadJobsSettingsProvider.overrideWithValue(settings)});
  UploadJobs& jobs = container.notifier(uploadJobsProvider);
  auto filesOf = [&](const char* name) {
    return QStringList{make(directories->temporary() + "/" + name + "_a.jpg"),
                       make(directories->temporary() + "/" + name + "_b.jpg"), own};
  };
  auto allExist = [](const QStringList& paths, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
      if (!QFile::exists(paths[i])) return false;
    return true;
  };

  // Done: kept for the 3 s it shows, then removed.
  ControlledTask done;
  const QStringList doneFiles = filesOf("done");
  capture(jobs.run("A", done.fn(), {{UploadJobs::kTemporaryFilesKey, doneFiles}}));
  done.succeed();
  EXPECT_TRUE(allExist(doneFiles, 2));
  fake.advance(UploadJobs::kRemoveDoneAfter);
  EXPECT_FALSE(QFile::exists(doneFiles[0]));
  EXPECT_FALSE(QFile::exists(doneFiles[1]));

  // Failed: kept for the retry, which reads them again; removed when dismissed.
  ControlledTask failed;
  const QStringList failedFiles = filesOf("failed");
  capture(jobs.run("B", failed.fn(), {{UploadJobs::kTemporaryFilesKey, failedFiles}}));
  failed.fail("offline");
  fake.advance(60s);
  EXPECT_TRUE(allExist(failedFiles, 2));
  failed.rearm();
  jobs.retry("job1");
  failed.fail("still offline");
  EXPECT_TRUE(allExist(failedFiles, 2));
  jobs.dismiss("job1");
  EXPECT_FALSE(QFile::exists(failedFiles[0]));
  EXPECT_FALSE(QFile::exists(failedFiles[1]));

  // Dismissed while running: the task goes on reading its files until it ends.
  ControlledTask hidden;
  const QStringList hiddenFiles = filesOf("hidden");
  capture(jobs.run("C", hidden.fn(), {{UploadJobs::kTemporaryFilesKey, hiddenFiles}}));
  jobs.dismiss("job2");
  EXPECT_TRUE(allExist(hiddenFiles, 2));
  hidden.succeed();
  EXPECT_FALSE(QFile::exists(hiddenFiles[0]));
  EXPECT_FALSE(QFile::exists(hiddenFiles[1]));

  EXPECT_TRUE(QFile::exists(own)) << "a file outside the temporary folder is the user's";
}

TEST(UploadJob, CopyWithAlwaysReplacesStalled) {
  UploadJob job{"job0", {}, "A", 0.4, UploadPhase::uploading, true};
  EXPECT_FALSE(job.copyWith().stalled);
  EXPECT_EQ(job.copyWith(0.7).progress, 0.7);
  EXPECT_EQ(job.copyWith(std::nullopt, UploadPhase::failed).progress, 0.4);
  EXPECT_TRUE(job.copyWith(std::nullopt, std::nullopt, true).stalled);
}

}  // namespace
}  // namespace dorv::core
