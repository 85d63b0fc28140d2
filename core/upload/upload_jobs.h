// Background saves with photos: a feature hands its whole save to UploadJobs as a task and goes
// on; the job list feeds the upload overlay and the wall's pending-route cards.
//
//   detach(container.notifier(uploadJobsProvider).run(l10n.uploadRouteLabel(name),
//       [=](UploadProgress progress) -> Task<void> { co_await saveRoute(draft, progress); },
//       {{"kind", "route"}, {"wallId", wallId}}));
//
// A job belongs to the user who started it: when another user signs in, its task is cancelled
// (the next progress report or ensureActive() throws UploadCancelled) before it can write under
// the new account, and the cancellation is recorded as "upload_failed".
//
// A job started with runStored() survives the program: its record (what it needs to finish, how
// far it got) and copies of its files are kept on disk (UploadJobStore) until it succeeds, is
// aborted or is dismissed; a job the program did not finish is listed again and resumed at the next
// start of the same signed-in user, by the task its feature registered for the job's kind. A job of
// a user who signed out stays kept for that user and is never run for another.
//
// The program's temporary files a task reads (picked photos made smaller, cropped photos) are
// listed in the meta under kTemporaryFilesKey: they are kept while the job is listed (a failed job
// can be retried) and removed when it leaves the list and its task has ended.
#pragma once

#include "core/upload/upload_job_store.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"
#include "platform/state/notifier_provider.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dorv::platform::device {
class Directories;
}

namespace dorv::core {

enum class UploadPhase { uploading, done, failed };

struct UploadJob {
  QString id;
  QVariantMap meta;
  QString label;
  double progress = 0;  // 0..1
  UploadPhase phase = UploadPhase::uploading;
  bool stalled = false;  // no progress report for more than 8 s while uploading

  // `stalled` always replaces the old value, so every report, completion and retry clears it.
  UploadJob copyWith(std::optional<double> progress = std::nullopt, std::optional<UploadPhase> phase = std::nullopt,
                     bool stalled = false) const;
  QString kind() const { return meta.value(QStringLiteral("kind")).toString(); }
  bool operator==(const UploadJob&) const = default;
};

// Thrown by a task to drop its job without any report (it has told the user itself).
class UploadAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "upload aborted"; }
};

// The user who started the job is no longer signed in: the task must stop before its next write.
class UploadCancelled : public std::runtime_error {
 public:
  UploadCancelled() : std::runtime_error("upload cancelled: the signed-in user changed") {}
};

namespace detail {
struct UploadRun;
}

// What a task gets: the progress callback, and the cancellation of its job.
class UploadProgress {
 public:
  explicit UploadProgress(std::shared_ptr<detail::UploadRun> run) : run_(std::move(run)) {}
  // Reports the fraction done (clamped to 0..1); throws UploadCancelled once the job is cancelled.
  void operator()(double fraction) const;
  bool isCancelled() const;
  // Throws UploadCancelled once the job is cancelled; tasks call it before each write.
  void ensureActive() const;
  // Runs `fn` when the job is cancelled (at once when it already is), e.g. to stop a storage upload.
  void onCancel(std::function<void()> fn) const;

 private:
  std::shared_ptr<detail::UploadRun> run_;
};

using UploadTaskFn = std::function<platform::async::Task<void>(UploadProgress)>;

// What the task of a kept job works with: the session's container, the job's record (its payload,
// its file copies, its progress) and the way to keep the progress on disk after each step that must
// not run again after a restart.
struct StoredJobContext {
  // Null once the session has ended (the task may still be running then).
  platform::state::ContainerHandle container;
  std::shared_ptr<StoredUploadJob> job;
  std::function<void()> save;
};
using StoredTaskFn = std::function<platform::async::Task<void>(StoredJobContext, UploadProgress)>;

// Where jobs leave their trail: the crash reporter in the application.
class UploadDiagnostics {
 public:
  virtual ~UploadDiagnostics() = default;
  virtual void breadcrumb(const QString& category, const QString& text) = 0;
  virtual void recordError(std::exception_ptr error, const QString& kind, const QString& context) = 0;
};

// What the jobs need of their surroundings; tests give a fake scheduler and recorders.
struct UploadJobsSettings {
  platform::async::Scheduler* scheduler = nullptr;  // null: the default scheduler
  std::shared_ptr<UploadDiagnostics> diagnostics;   // null: the crash reporter
  // The uid signed in when the jobs start, and its changes; both unset: the process's sign-in.
  std::function<std::optional<QString>()> currentUid;
  std::optional<platform::async::Stream<std::optional<QString>>> uidChanges;
  // Where the temporary files the jobs remove must lie; null: the program's folders.
  std::shared_ptr<const platform::device::Directories> directories;
  // Where kept jobs live; null: the program's store in the data folder.
  std::shared_ptr<UploadJobStore> store;
};

class UploadJobs : public platform::state::Notifier<QList<UploadJob>> {
 public:
  static constexpr std::chrono::milliseconds kWatchPeriod{2000};
  static constexpr std::chrono::milliseconds kStallAfter{8000};
  static constexpr std::chrono::milliseconds kRemoveDoneAfter{3000};
  static inline const QString kLeaveReason = QStringLiteral("uploads");
  // Kept while a job that is not done would be lost with the program (it is not kept on disk).
  static inline const QString kUnkeptLeaveReason = QStringLiteral("uploads-unkept");
  // Meta key of the job's temporary files (a QStringList of paths).
  static inline const QString kTemporaryFilesKey = QStringLiteral("temporaryFiles");

  ~UploadJobs() override;
  QList<UploadJob> build(platform::state::Ref& ref);

  // Adds a job and runs it; completes when it succeeded, failed or was aborted; never fails.
  platform::async::Task<void> run(QString label, UploadTaskFn task, QVariantMap meta = {});
  // run() for a job that survives the program, finished by the task registered for `kind` (which
  // must be registered). The files are copied into the job's keeping first; temporary originals are
  // removed then. Without a signed-in user, or when the job cannot be kept on disk, it runs as a
  // job of this run only.
  platform::async::Task<void> runStored(QString label, QString kind, QJsonObject payload, QStringList files,
                                        QVariantMap meta = {});
  // The task that finishes (and resumes) kept jobs of a kind; features register theirs at start-up.
  static void registerStoredKind(const QString& kind, StoredTaskFn task);

  // Runs a failed job again from 0 %; nothing for other ids.
  void retry(const QString& id);
  // Hides the job; a task still running goes on unseen.
  void dismiss(const QString& id);

  const QString& ownerUid() const { return owner_; }

 private:
  struct Owner;
  platform::async::Task<void> execute(QString id);
  void publish(QList<UploadJob> jobs);
  void replaceJob(const QString& id, const std::function<UploadJob(const UploadJob&)>& change);
  std::optional<UploadJob> jobOf(const QString& id) const;
  void startWatch();
  void watchTick();
  void disposeAll();
  // Removes the temporary files of a job that has left the list, once its task is not running.
  void releaseFiles(const QString& id);
  // Lists and runs the kept jobs of the signed-in user that no task runs now.
  void resumeStored();
  UploadTaskFn storedTask(const std::shared_ptr<StoredUploadJob>& job, const StoredTaskFn& kindTask);
  QString addJob(QString label, UploadTaskFn task, QVariantMap meta, std::shared_ptr<StoredUploadJob> kept = nullptr);
  // Takes the job off the list; `keepRecord` leaves a kept job on disk (for its user's next start).
  void forget(const QString& id, bool keepRecord);

  platform::async::Scheduler* scheduler_ = nullptr;
  std::shared_ptr<const platform::device::Directories> directories_;
  QHash<QString, QStringList> files_;  // by job, until they are removed
  std::shared_ptr<UploadJobStore> store_;
  QHash<QString, std::shared_ptr<StoredUploadJob>> stored_;  // kept jobs by job id
  platform::state::ProviderContainer* container_ = nullptr;
  QSet<QString> running_;  // jobs whose task runs now
  std::shared_ptr<UploadDiagnostics> diagnostics_;
  std::shared_ptr<Owner> ownerWatch_;
  QString owner_;
  QHash<QString, UploadTaskFn> tasks_;
  QHash<QString, std::chrono::milliseconds> lastProgress_;
  QHash<QString, int> attempts_;
  platform::async::ScopedTimer watch_;
  QList<platform::async::TimerId> removals_;
  int counter_ = 0;
  bool disposed_ = false;
};

// Replaced with the session's container, so jobs never outlive their user's session unseen by it.
extern const platform::state::Provider<UploadJobsSettings> uploadJobsSettingsProvider;
extern const platform::state::NotifierProvider<UploadJobs> uploadJobsProvider;

}  // namespace dorv::core
