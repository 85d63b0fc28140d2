/*
 * Drives the upload jobs object through its public calls on a fake clock and checks what it lists,
 * records, keeps on disk and holds as leave reasons. The in-memory tests hand run a ControlledTask
 * and then report, finish or fail it by hand, so a job moves when the test says so. The kept-job
 * tests share one UploadJobStore between several KeptSessions, which stand for successive starts
 * of the program. The leave reasons and the registered stored kinds belong to no session, so they
 * reach across containers. Job ids count up from job0 within a container, which is why tests name
 * them directly.
 */
#include "core/upload/upload_jobs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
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

// Collects what the jobs object reports, in order, so tests can look for texts like "upload: done"
// and count errors. The fixture holds it by shared pointer, so it stays readable after the
// container is gone.
class RecordingDiagnostics final : public UploadDiagnostics {
 public:
  struct Error {
    QString kind, context, text;
  };
  QStringList crumbs;
  QList<Error> errors;
  void breadcrumb(const QString& category, const QString& text) override { crumbs << category + ": " + text; }
  void recordError(std::exception_ptr error, const QString& kind, const QString& context) override {
    // The exception is turned into text here, so tests compare plain strings instead of
    // rethrowing.
    errors.append({kind, context, async::describeError(error)});
  }
};

// A task the test drives: it waits on a completer, reporting through the progress it was given.
struct ControlledTask {
  // The state sits behind shared pointers because the coroutine made by fn must see the same
  // objects as the test, which reports and finishes from outside.
  std::shared_ptr<std::optional<UploadProgress>> progress = std::make_shared<std::optional<UploadProgress>>();
  std::shared_ptr<async::Completer<void>> finish = std::make_shared<async::Completer<void>>();
  std::shared_ptr<int> starts = std::make_shared<int>(0);

  // Copies the shared pointers into the closure rather than capturing this, so a task that is
  // still running does not depend on the ControlledTask itself. The returned function can be
  // called again: a retry adds one to starts and replaces the stored progress.
  UploadTaskFn fn() const {
    auto progress = this->progress;
    auto finish = this->finish;
    auto starts = this->starts;
    return [progress, finish, starts](UploadProgress p) -> async::Task<void> {
      ++*starts;
      *progress = p;
      // The future is read when the task starts, so a run waits on the completer that is in place
      // at that moment. That is why rearm has to come before a retry.
      async::Task<void> waiting = finish->future();
      co_await waiting;
    };
  }
  // Needs a task that has started: until then the optional is empty and there is nothing to call.
  // It throws UploadCancelled once the user has changed.
  void report(double f) const { (**progress)(f); }
  void succeed() const { finish->complete(); }
  void fail(const char* why) const { finish->completeError(std::runtime_error(why)); }
  // A fresh completer for the next run (a retry).
  void rearm() const { *finish = async::Completer<void>(); }
};

// Runs each test with one signed-in user, u1, whose later changes the test sends through uids_.
class UploadJobsTest : public ::testing::Test {
 protected:
  UploadJobsTest()
      : use_(fake_),
        uids_(async::StreamController<std::optional<QString>>::broadcast()),
        container_(std::make_unique<platform::state::ProviderContainer>(
            std::vector<platform::state::Override>{uploadJobsSettingsProvider.overrideWithValue(UploadJobsSettings{
                &fake_, diagnostics_, [] { return std::optional<QString>("u1"); }, uids_.stream()})})) {}

  // Goes through the container on each call, so it must not be used once a test has reset
  // container_.
  UploadJobs& jobs() { return container_->notifier(uploadJobsProvider); }
  QList<UploadJob> list() { return container_->read(uploadJobsProvider); }
  // On a wrong count the expectation fails but the test goes on: value(0) yields a default job for
  // an empty list instead of reading out of range.
  UploadJob only() {
    const auto l = list();
    EXPECT_EQ(l.size(), 1);
    return l.value(0);
  }

  // The order of these members matters. container_ is built last from the scheduler, diagnostics
  // and stream above it, and it is destroyed first, while they still exist.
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
  // Reports outside 0 to 1 are clamped, so -0.5 is listed as 0.0 and 1.7 as 1.0. The 0.3 that
  // follows shows that progress may also go down.
  task.report(-0.5);
  EXPECT_EQ(only().progress, 0.0);
  task.report(1.7);
  EXPECT_EQ(only().progress, 1.0);
  task.report(0.3);
  fake_.advance(8s);  // the tick at 8 s: exactly 8 s without a report is not yet stalled
  EXPECT_FALSE(only().stalled);
  // Stalling is noticed on a tick of the watch, not at the moment the limit passes. After 10 s a
  // tick has seen more than 8 s of silence.
  fake_.advance(2s);
  EXPECT_TRUE(only().stalled);
  EXPECT_DOUBLE_EQ(only().progress, 0.3);
  task.report(0.4);  // clears at once, without waiting for a tick
  EXPECT_FALSE(only().stalled);
  EXPECT_FALSE(run->done);
  // The crumb names the kind from the job's meta, "route", rather than its label.
  EXPECT_EQ(diagnostics_->crumbs.value(0), "upload: start route");
}

TEST_F(UploadJobsTest, AJobWithoutAnyReportStallsAtTheFirstTickAfter8s) {
  ControlledTask task;
  // With no report at all the silence is counted from the start of the job, so the limits are the
  // same as after a report.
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
  // No clock step lies between succeed and this check: completing the completer carries the task
  // and the run to their end before succeed returns.
  EXPECT_TRUE(run->done);
  EXPECT_EQ(only().phase, UploadPhase::done);
  // The last report was 0.5; finishing sets the progress to 1.0 by itself.
  EXPECT_EQ(only().progress, 1.0);
  EXPECT_FALSE(leaveReasons().contains("uploads"));
  jobs().retry("job0");  // a finished job has no task any more
  EXPECT_EQ(only().phase, UploadPhase::done);
  // 2999 ms and 1 ms more make exactly the 3 s a finished job is shown, which pins the boundary
  // from both sides.
  fake_.advance(2999ms);
  EXPECT_EQ(list().size(), 1);
  fake_.advance(1ms);
  EXPECT_TRUE(list().isEmpty());
  // Leaves the watch time for one more tick, on which it finds no uploading job and does not
  // schedule itself again.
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
  // A failed job keeps the last reported progress; the retry is what sets it back to 0.
  EXPECT_DOUBLE_EQ(only().progress, 0.6);
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
  EXPECT_EQ(diagnostics_->errors[0].context, "Route A");
  EXPECT_TRUE(diagnostics_->crumbs.contains("upload: failed: storage unavailable"));
  // A failed job still holds the leave reason, unlike a finished one, because its upload has not
  // been made.
  EXPECT_TRUE(leaveReasons().contains("uploads"));
  fake_.advance(60s);
  EXPECT_EQ(list().size(), 1);  // stays until dismissed

  // The first run counted as attempt 1, so two retries bring starts to 3. Each failure is recorded
  // again, giving the 3 errors checked after the loop.
  for (int attempt = 2; attempt <= 3; ++attempt) {
    // The old completer has already failed. Without a fresh one the retried task would fail at
    // once and the uploading phase could not be seen.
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
  // Retrying a dismissed id and an id that was never given out are both ignored; neither brings a
  // job back.
  jobs().retry("job0");
  jobs().retry("nope");
  EXPECT_TRUE(list().isEmpty());
}

TEST_F(UploadJobsTest, AnAbortRemovesTheJobWithoutAReport) {
  auto run = capture(jobs().run("Generated", [](UploadProgress) -> async::Task<void> {
    throw UploadAbort();
    // Not reached, but it makes the lambda a coroutine. The exception therefore ends up in the
    // task instead of escaping from the call that starts it.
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
  // A report for a job that has left the list is accepted and does not list it again.
  hidden.report(0.9);
  hidden.fail("late");
  ASSERT_EQ(list().size(), 1);
  EXPECT_EQ(list()[0].id, "job0");
  EXPECT_EQ(diagnostics_->errors.size(), 1);  // the late failure is still reported
}

TEST_F(UploadJobsTest, AnotherUserSigningInCancelsTheRunningTasks) {
  ControlledTask task;
  bool storageCancelled = false;
  // The capture keeps the outcome of run, so the test can see below that even a cancelled job lets
  // run end.
  auto run = capture(jobs().run("Route A", task.fn()));
  (*task.progress)->onCancel([&] { storageCancelled = true; });
  task.report(0.2);
  uids_.add(QString("u1"));  // the same user again: nothing happens
  EXPECT_FALSE((*task.progress)->isCancelled());
  // The change of user reaches the callback registered through onCancel directly, with no clock
  // step, so work under way in the storage can be stopped at once.
  uids_.add(QString("u2"));
  EXPECT_TRUE(storageCancelled);
  EXPECT_THROW(task.report(0.5), UploadCancelled);  // the task stops before its next write
  // A task with nothing to report can ask ensureActive instead; it throws the same exception as a
  // report.
  EXPECT_THROW((*task.progress)->ensureActive(), UploadCancelled);
  // A real task would end with an error after being cancelled; the job then leaves the list rather
  // than staying as failed.
  task.fail("stopped");
  EXPECT_TRUE(run->done);
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
  EXPECT_TRUE(list().isEmpty());  // never retried under the new account
}

TEST_F(UploadJobsTest, AUserChangeAfterTheSessionEndedStillCancels) {
  ControlledTask task;
  capture(jobs().run("Route A", task.fn()));
  // The job's link to the user stream must outlast the container, or the sign-out below would not
  // reach the running task.
  container_.reset();  // the session root drops the container first
  EXPECT_FALSE(leaveReasons().contains("uploads"));
  EXPECT_EQ(fake_.pendingCount(), 0);  // the watch timer went with it
  uids_.add(std::nullopt);             // then the sign-out arrives
  EXPECT_THROW(task.report(0.5), UploadCancelled);
  task.succeed();  // a late result touches nothing
  // The task itself succeeded, so this one error stands for the cancellation and not for the late
  // result.
  ASSERT_EQ(diagnostics_->errors.size(), 1);
  EXPECT_EQ(diagnostics_->errors[0].kind, "upload_failed");
}

TEST_F(UploadJobsTest, ALateResultAfterDisposalTouchesNothing) {
  ControlledTask task;
  auto run = capture(jobs().run("Route A", task.fn()));
  container_.reset();
  // Contrast with the test above: with no user change the report does not throw, and losing the
  // container alone records no error.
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
  // The directories are rooted in the test's own folder, so both the temporary files and the file
  // outside them disappear with root.
  auto directories = std::make_shared<platform::device::FolderDirectories>(root.path());
  auto make = [&](const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
    return path;
  };
  const QString own = make(root.filePath("own.jpg"));  // the user's own photo, picked as it was
  UploadJobsSettings settings{&fake, std::make_shared<RecordingDiagnostics>(),
                              [] { return std::optional<QString>("u1"); }};
  settings.directories = directories;
  platform::state::ProviderContainer container(
      std::vector<platform::state::Override>{uploadJobsSettingsProvider.overrideWithValue(settings)});
  UploadJobs& jobs = container.notifier(uploadJobsProvider);
  // Gives two files in the temporary folder and the user's own photo as the third. Since own is in
  // all three jobs, the last check covers every way a job leaves its files behind here.
  auto filesOf = [&](const char* name) {
    return QStringList{make(directories->temporary() + "/" + name + "_a.jpg"),
                       make(directories->temporary() + "/" + name + "_b.jpg"), own};
  };
  // Checks the first count paths. Callers pass 2 to leave out own, the third entry.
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
  // Uses the constant itself, so the clock lands exactly on the removal of the finished job.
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
  // The finished job took job0, so this one is job1 and the next is job2; ids are not reused after
  // a job leaves.
  jobs.retry("job1");
  failed.fail("still offline");
  EXPECT_TRUE(allExist(failedFiles, 2));
  // The task has already ended here, so dismissing deletes the files immediately, unlike the
  // running job below.
  jobs.dismiss("job1");
  EXPECT_FALSE(QFile::exists(failedFiles[0]));
  EXPECT_FALSE(QFile::exists(failedFiles[1]));

  // Dismissed while running: the task goes on reading its files until it ends.
  ControlledTask hidden;
  const QStringList hiddenFiles = filesOf("hidden");
  capture(jobs.run("C", hidden.fn(), {{UploadJobs::kTemporaryFilesKey, hiddenFiles}}));
  jobs.dismiss("job2");
  EXPECT_TRUE(allExist(hiddenFiles, 2));
  // The job left the list earlier, so the end of its task is what triggers the removal.
  hidden.succeed();
  EXPECT_FALSE(QFile::exists(hiddenFiles[0]));
  EXPECT_FALSE(QFile::exists(hiddenFiles[1]));

  EXPECT_TRUE(QFile::exists(own)) << "a file outside the temporary folder is the user's";
}

// Kept jobs: a job of the "test" kind, finished by a task the test drives through `gate`; the task
// records its progress ("step") in the job's record and returns when the gate opens.
struct KeptKind {
  std::shared_ptr<async::Completer<void>> gate = std::make_shared<async::Completer<void>>();
  std::shared_ptr<QStringList> runs = std::make_shared<QStringList>();  // "<label> from <step>"
  // Registers with the class and not with one session, so a single install serves the sessions a
  // test opens one after another.
  void install() const {
    auto gate = this->gate;
    auto runs = this->runs;
    UploadJobs::registerStoredKind(
        "test", [gate, runs](StoredJobContext context, UploadProgress progress) -> async::Task<void> {
          // A record without a step reads as 0. The first run therefore logs "from 0" and stores
          // 1, and a run resumed from that record logs "from 1".
          const int step = context.job->progress.value("step").toInt();
          runs->append(context.job->label + " from " + QString::number(step));
          // Jobs of this kind need at least one file: with none, value(0) is an empty path and the
          // expectation fails.
          EXPECT_TRUE(QFile::exists(context.job->files.value(0))) << "the task reads the kept copy";
          context.job->progress.insert("step", step + 1);
          // Saved before the wait below, so a session that ends while the gate is closed still
          // leaves the new step on disk.
          context.save();
          progress(0.5);
          async::Task<void> waiting = gate->future();
          co_await waiting;
        });
  }
};

// One session of the program over a store that outlives it.
struct KeptSession {
  // The uid is copied into the function that tells the current user, so it stays the same for the
  // whole session; a user change is simulated through uids alone.
  KeptSession(async::FakeScheduler& fake, std::shared_ptr<UploadJobStore> store, std::optional<QString> uid,
              std::shared_ptr<const platform::device::Directories> directories)
      : uids(async::StreamController<std::optional<QString>>::broadcast()) {
    UploadJobsSettings settings{&fake, std::make_shared<RecordingDiagnostics>(), [uid] { return uid; }, uids.stream()};
    settings.directories = std::move(directories);
    settings.store = std::move(store);
    container = std::make_unique<platform::state::ProviderContainer>(
        std::vector<platform::state::Override>{uploadJobsSettingsProvider.overrideWithValue(settings)});
    // Reading the provider creates the jobs object, which must exist before the flush for the kept
    // jobs to be restored.
    container->read(uploadJobsProvider);
    fake.flush();  // the kept jobs come back on the first turn
  }
  UploadJobs& jobs() { return container->notifier(uploadJobsProvider); }
  QList<UploadJob> list() { return container->read(uploadJobsProvider); }
  // Declared before the container so that it is destroyed after it.
  async::StreamController<std::optional<QString>> uids;
  std::unique_ptr<platform::state::ProviderContainer> container;
};

TEST(KeptUploadJobs, AJobTheProgramDidNotFinishGoesOnAtItsUsersNextStartOnly) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  QTemporaryDir root;
  auto directories = std::make_shared<platform::device::FolderDirectories>(root.path());
  // One store serves all the sessions below, in the way a folder on disk outlives the process.
  auto store = std::make_shared<UploadJobStore>(root.filePath("jobs"));
  KeptKind kind;
  kind.install();
  const QString picked = directories->temporary() + "/picked_1.jpg";
  {
    QFile f(picked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("photo");
  }

  {
    KeptSession first(fake, store, QString("u1"), directories);
    // The picked path is given both as a file and inside the meta. Both must end up pointing at
    // the kept copy, because the original is deleted.
    capture(first.jobs().runStored("Route A", "test", QJsonObject{{"name", "A"}}, {picked},
                                   {{"kind", "route"}, {"photo", picked}}));
    ASSERT_EQ(first.list().size(), 1);
    EXPECT_TRUE(leaveReasons().contains(UploadJobs::kLeaveReason));
    EXPECT_FALSE(leaveReasons().contains(UploadJobs::kUnkeptLeaveReason)) << "closing now loses nothing";
    // Two leave reasons are told apart here: one is held for any upload, the other only while a
    // job that cannot be resumed is unfinished.
    ControlledTask plain;
    capture(first.jobs().run("Feedback", plain.fn()));
    EXPECT_TRUE(leaveReasons().contains(UploadJobs::kUnkeptLeaveReason)) << "a job of this run only would be lost";
    plain.succeed();
    EXPECT_FALSE(leaveReasons().contains(UploadJobs::kUnkeptLeaveReason));
    first.jobs().dismiss("job1");
    EXPECT_FALSE(QFile::exists(picked)) << "the temporary original is replaced by the kept copy";
    EXPECT_NE(first.list()[0].meta.value("photo").toString(), picked) << "the card shows the copy";
    EXPECT_TRUE(QFile::exists(first.list()[0].meta.value("photo").toString()));
    ASSERT_EQ(store->jobsOf("u1").size(), 1);
    // The task ran up to the gate and saved, so the record already holds step 1, the point from
    // which the next start continues.
    EXPECT_EQ(store->jobsOf("u1")[0].progress.value("step").toInt(), 1);
  }
  // The program ends while the job runs: its task never finishes (here it stops unseen).
  kind.gate->completeError(std::runtime_error("the process ended"));
  *kind.gate = async::Completer<void>();
  // The session's container was gone when the task failed, so the failure neither removes nor
  // changes the record.
  ASSERT_EQ(store->jobsOf("u1").size(), 1);

  {
    KeptSession other(fake, store, QString("u2"), directories);
    EXPECT_TRUE(other.list().isEmpty()) << "another user's job is not shown, nor run";
    // Still one run: opening a session for u2 did not start the job of u1.
    EXPECT_EQ(*kind.runs, QStringList{"Route A from 0"});
  }
  {
    KeptSession signedOut(fake, store, std::nullopt, directories);
    EXPECT_TRUE(signedOut.list().isEmpty());
  }

  KeptSession next(fake, store, QString("u1"), directories);
  ASSERT_EQ(next.list().size(), 1);
  EXPECT_EQ(next.list()[0].label, "Route A");
  EXPECT_EQ(next.list()[0].phase, UploadPhase::uploading) << "shown as a running job";
  // The 0.5 comes from the resumed task, which reported it again before waiting at the gate.
  EXPECT_DOUBLE_EQ(next.list()[0].progress, 0.5);
  EXPECT_EQ(*kind.runs, (QStringList{"Route A from 0", "Route A from 1"})) << "it goes on from where it got";
  kind.gate->complete();
  EXPECT_EQ(next.list()[0].phase, UploadPhase::done);
  EXPECT_TRUE(store->jobsOf("u1").isEmpty()) << "done: nothing is kept";
  // A job has its own folder below its user's, holding record and copies, so an empty listing
  // shows that the copies went too.
  EXPECT_FALSE(QDir(root.filePath("jobs/u1")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(KeptUploadJobs, AFailedJobIsKeptUntilDismissedAndAUserChangeKeepsItForItsUser) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  QTemporaryDir root;
  auto directories = std::make_shared<platform::device::FolderDirectories>(root.path());
  auto store = std::make_shared<UploadJobStore>(root.filePath("jobs"));
  // Lies outside the temporary folder, which decides that the original survives the copying; the
  // picked file of the test above did not.
  const QString own = root.filePath("own.jpg");
  {
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("photo");
  }
  auto failNext = std::make_shared<bool>(true);
  UploadJobs::registerStoredKind("failing", [failNext](StoredJobContext, UploadProgress) -> async::Task<void> {
    // The co_return below makes this a coroutine, so the throw becomes a failed task and run can
    // report it.
    if (*failNext) throw std::runtime_error("refused");
    co_return;
  });

  KeptSession session(fake, store, QString("u1"), directories);
  capture(session.jobs().runStored("Route B", "failing", {}, {own}));
  ASSERT_EQ(session.list().size(), 1);
  EXPECT_EQ(session.list()[0].phase, UploadPhase::failed);
  EXPECT_TRUE(QFile::exists(own)) << "the user's own file is copied, not moved";
  EXPECT_EQ(store->jobsOf("u1").size(), 1) << "a failed job is kept: the next start tries it again";
  session.jobs().dismiss(session.list()[0].id);
  EXPECT_TRUE(store->jobsOf("u1").isEmpty()) << "dismissed: given up";

  // A user change cancels the running task; the job stays kept for its user.
  KeptKind kind;
  kind.install();
  capture(session.jobs().runStored("Route C", "test", {}, {own}));
  // The store files the job under the user who started it, so it leaves the list without being
  // moved or deleted.
  session.uids.add(QString("u2"));
  kind.gate->completeError(std::runtime_error("stopped"));
  EXPECT_TRUE(session.list().isEmpty());
  ASSERT_EQ(store->jobsOf("u1").size(), 1);
  EXPECT_EQ(store->jobsOf("u1")[0].label, "Route C");
}

TEST(KeptUploadJobs, TheStoreKeepsJobsOnlyUnderSafeNames) {
  QTemporaryDir root;
  UploadJobStore store(root.filePath("jobs"));
  // The uid becomes a folder name. Path separators, an empty name and an overlong one are refused
  // before they can lead outside the store or fail in the file system.
  for (const QString& uid : {QString("../x"), QString("a/b"), QString(), QString(200, 'a')})
    EXPECT_THROW(store.add(uid, "test", "L", {}, {}, {}), std::runtime_error) << uid.toStdString();
  EXPECT_THROW(store.add("u1", "test", "L", {}, {}, {root.filePath("missing.jpg")}), std::runtime_error);
  EXPECT_TRUE(store.jobsOf("u1").isEmpty()) << "a job whose copies failed leaves nothing";
  const StoredUploadJob kept = store.add("u1", "test", "L", {{"a", 1}}, QJsonObject{{"p", "q"}}, {});
  QFile damaged(root.filePath("jobs/u1/" + kept.key + "/job.json"));
  // Opening for writing empties the valid record first, so the file holds nothing but the broken
  // text.
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("{not json");
  // Closing writes the buffered text out; otherwise jobsOf could read a file that is still empty.
  damaged.close();
  EXPECT_TRUE(store.jobsOf("u1").isEmpty()) << "a damaged record is skipped";
}

TEST(UploadJob, CopyWithAlwaysReplacesStalled) {
  // Starts out stalled, so the first check shows that copyWith without arguments clears the flag,
  // while an omitted progress or phase keeps its value.
  UploadJob job{"job0", {}, "A", 0.4, UploadPhase::uploading, true};
  EXPECT_FALSE(job.copyWith().stalled);
  EXPECT_EQ(job.copyWith(0.7).progress, 0.7);
  EXPECT_EQ(job.copyWith(std::nullopt, UploadPhase::failed).progress, 0.4);
  EXPECT_TRUE(job.copyWith(std::nullopt, std::nullopt, true).stalled);
}

}  // namespace
}  // namespace dorv::core
