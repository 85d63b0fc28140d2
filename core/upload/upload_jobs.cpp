/*
 * Runs upload tasks as coroutines and publishes their state as a list of jobs. A job enters
 * through run, runStored or resumeStored, is listed by addJob and driven by execute, which marks
 * it done or failed, or drops it when its task aborts. Changes of the list go through publish,
 * which also derives the two leave reasons from it. A job with a disk record can go on after a
 * restart, while others live in memory only. Tasks may outlive the list, so execute checks that it
 * is still current before it touches the list.
 */
#include "core/upload/upload_jobs.h"

#include "core/data/data_backend.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/upload/leave_reasons.h"
#include "platform/device/directories.h"

#include <algorithm>

namespace dorv::core {

namespace async = platform::async;
namespace state = platform::state;

namespace detail {

// One execution of a job's task: its cancellation and what to stop when it comes.
struct UploadRun {
  bool cancelled = false;
  std::function<void(double)> report;
  std::vector<std::function<void()>> onCancel;

  // The flag is set first, so a callback that asks sees the cancellation. The list is moved out
  // before the loop, because a callback that registers another one has it run at once instead of
  // growing the list being walked. An exception from one callback does not keep the next from
  // running.
  void cancel() {
    if (cancelled) return;
    cancelled = true;
    for (auto& fn : std::exchange(onCancel, {})) {
      try {
        fn();
      } catch (...) {
      }
    }
  }
};

}  // namespace detail

// Reporting doubles as a cancellation point: a cancelled task gets UploadCancelled thrown from its
// next report. Once execute has cleared the report function, a late call does nothing.
void UploadProgress::operator()(double fraction) const {
  ensureActive();
  if (run_->report) run_->report(fraction);
}

bool UploadProgress::isCancelled() const { return run_->cancelled; }

void UploadProgress::ensureActive() const {
  if (run_->cancelled) throw UploadCancelled();
}

// A callback registered after the cancellation runs immediately, as cancel has already emptied the
// list and would not come back for it.
void UploadProgress::onCancel(std::function<void()> fn) const {
  if (run_->cancelled) {
    fn();
    return;
  }
  run_->onCancel.push_back(std::move(fn));
}

namespace {

class CrashReporterDiagnostics final : public UploadDiagnostics {
 public:
  void breadcrumb(const QString& category, const QString& text) override {
    CrashReporter::instance().breadcrumb(category, text);
  }
  void recordError(std::exception_ptr error, const QString& kind, const QString& context) override {
    CrashReporter::instance().recordError(error, std::nullopt, kind, {.context = context});
  }
};

std::optional<QString> processUid() {
  const auto& auth = DataBackend::process().auth;
  if (!auth) return std::nullopt;
  const auto user = auth->currentUser();
  return user ? std::optional<QString>(user->uid) : std::nullopt;
}

std::optional<async::Stream<std::optional<QString>>> processUidChanges() {
  const auto& auth = DataBackend::process().auth;
  if (!auth) return std::nullopt;
  return auth->authStateChanges().map([](const std::optional<platform::auth::User>& user) {
    return user ? std::optional<QString>(user->uid) : std::nullopt;
  });
}

// Shared by the whole process, so a kind must be registered before the first turn after build,
// when resumeStored looks it up.
QHash<QString, StoredTaskFn>& storedKinds() {
  static QHash<QString, StoredTaskFn> kinds;
  return kinds;
}

// The kept jobs whose task runs now in this process (by their key): a session that starts while
// an older one's task still runs does not run the job a second time.
QSet<QString>& runningRecords() {
  static QSet<QString> keys;
  return keys;
}

}  // namespace

// The user the jobs belong to, watched for as long as any of their tasks runs (also after the
// job list itself is gone): a change of the signed-in uid cancels every running task.
struct UploadJobs::Owner {
  QString uid;
  // Goes from false to true once and stays so: when the user signs in again, the old runs remain
  // cancelled.
  bool left = false;
  std::vector<std::weak_ptr<detail::UploadRun>> runs;
  async::Subscription subscription;

  // Signed out counts as an empty uid, so for owner "a" both no user and "b" cancel the runs,
  // while a repeated "a" changes nothing.
  void signedIn(const std::optional<QString>& now) {
    if (left || now.value_or(QString()) == uid) return;
    left = true;
    for (auto& weak : std::exchange(runs, {})) {
      if (auto run = weak.lock()) run->cancel();
    }
  }
  // A run that starts after the user left is cancelled before its task begins. Expired entries are
  // dropped here, which keeps the list from growing with finished runs.
  void add(const std::shared_ptr<detail::UploadRun>& run) {
    if (left) {
      run->cancel();
      return;
    }
    std::erase_if(runs, [](const std::weak_ptr<detail::UploadRun>& w) { return w.expired(); });
    runs.push_back(run);
  }
};

// An absent progress or phase keeps its value, but stalled is overwritten on every call.
UploadJob UploadJob::copyWith(std::optional<double> p, std::optional<UploadPhase> ph, bool s) const {
  UploadJob next = *this;
  if (p) next.progress = *p;
  if (ph) next.phase = *ph;
  next.stalled = s;
  return next;
}

UploadJobs::~UploadJobs() { disposeAll(); }

// Settings replace the real scheduler, directories, store, diagnostics and sign-in source where
// they are given. The owner's uid is fixed here for the life of this list, and the list starts
// empty.
QList<UploadJob> UploadJobs::build(state::Ref& ref) {
  const UploadJobsSettings settings = ref.read(uploadJobsSettingsProvider);
  scheduler_ = settings.scheduler ? settings.scheduler : &async::defaultScheduler();
  directories_ = settings.directories ? settings.directories : std::make_shared<platform::device::SystemDirectories>();
  store_ = settings.store ? settings.store : std::make_shared<UploadJobStore>(UploadJobStore::programRoot());
  container_ = &ref.container();
  diagnostics_ = settings.diagnostics ? settings.diagnostics : std::make_shared<CrashReporterDiagnostics>();
  const auto uid = settings.currentUid ? settings.currentUid() : processUid();
  owner_ = uid.value_or(QString());
  ownerWatch_ = std::make_shared<Owner>();
  ownerWatch_->uid = owner_;
  const auto changes = settings.uidChanges ? settings.uidChanges : processUidChanges();
  if (changes) {
    // The subscription is stored inside the owner, so a strong pointer in its callback would form
    // a cycle and keep both alive.
    std::weak_ptr<Owner> weak = ownerWatch_;
    ownerWatch_->subscription = changes->listen(
        [weak](const std::optional<QString>& now) {
          if (auto owner = weak.lock()) owner->signedIn(now);
        },
        [](std::exception_ptr) {});
  }
  ref.onDispose([this] { disposeAll(); });
  // The kept jobs of this user come back on the first turn, once the list exists.
  if (!owner_.isEmpty()) removals_.append(scheduler_->after(std::chrono::milliseconds(0), [this] { resumeStored(); }));
  return {};
}

void UploadJobs::registerStoredKind(const QString& kind, StoredTaskFn task) {
  storedKinds().insert(kind, std::move(task));
}

// The maps are filled before publish, because publish looks in stored_ to tell kept jobs from
// those that would be lost. A record without a key exists in memory only and is left out of
// stored_, so its job counts as unkept.
QString UploadJobs::addJob(QString label, UploadTaskFn task, QVariantMap meta, std::shared_ptr<StoredUploadJob> kept) {
  UploadJob job;
  job.id = QStringLiteral("job%1").arg(counter_++);
  if (kept && !kept->key.isEmpty()) stored_.insert(job.id, std::move(kept));
  job.meta = std::move(meta);
  job.label = std::move(label);
  const QStringList files = job.meta.value(kTemporaryFilesKey).toStringList();
  if (!files.isEmpty()) files_.insert(job.id, files);
  tasks_.insert(job.id, std::move(task));
  QList<UploadJob> jobs = state();
  jobs.append(job);
  publish(std::move(jobs));
  return job.id;
}

// The returned task captures the record, the container handle and the store but not this object,
// so it can go on and save its progress after the list is gone.
UploadTaskFn UploadJobs::storedTask(const std::shared_ptr<StoredUploadJob>& job, const StoredTaskFn& kindTask) {
  const platform::state::ContainerHandle container(container_);
  std::shared_ptr<UploadJobStore> store = store_;
  return [job, kindTask, container, store](UploadProgress progress) -> async::Task<void> {
    StoredJobContext context{container, job, [job, store] {
                               if (store) store->save(*job);
                             }};
    async::Task<void> running = kindTask(std::move(context), progress);
    co_await running;
  };
}

// Tries to put the job on disk first and then runs it like any other. Without a signed-in user, or
// when the store throws, it still runs, but from the original files and without a record to
// resume. An unregistered kind throws before anything is copied.
async::Task<void> UploadJobs::runStored(QString label, QString kind, QJsonObject payload, QStringList files,
                                        QVariantMap meta) {
  if (disposed_) co_return;
  const StoredTaskFn kindTask = storedKinds().value(kind);
  if (!kindTask) throw std::logic_error(("no task is registered for kept upload jobs of kind " + kind).toStdString());
  std::shared_ptr<StoredUploadJob> job;
  if (!owner_.isEmpty() && store_) {
    try {
      job = std::make_shared<StoredUploadJob>(store_->add(owner_, kind, label, meta, payload, files));
    } catch (const std::exception& e) {
      diagnostics_->breadcrumb(QStringLiteral("upload"), QStringLiteral("not kept: ") + QString::fromUtf8(e.what()));
    }
  }
  if (job) {
    // The copies stand for the originals from now on: temporary ones are not needed any more.
    for (qsizetype i = 0; i < files.size(); ++i) {
      // A meta value equal to an original path is pointed at its copy: with files[0] "/tmp/a.jpg",
      // a value "/tmp/a.jpg" becomes the path of "file_0.jpg" in the job's folder. Otherwise it
      // would name a file that the next step may remove.
      for (auto it = meta.begin(); it != meta.end(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString() == files[i]) it.value() = job->files[i];
      if (directories_) platform::device::removeTemporaryFile(*directories_, files[i]);
    }
    // Without this key addJob registers no files to release; the copies go with the job's folder
    // instead.
    meta.remove(kTemporaryFilesKey);
    job->meta = meta;
    // The record written by add still holds the old meta, so it is written again with the new
    // paths.
    store_->save(*job);
  } else {
    // A job of this run only: its record lives in memory, its files are the originals.
    job = std::make_shared<StoredUploadJob>();
    job->uid = owner_;
    job->kind = kind;
    job->label = label;
    job->meta = meta;
    job->payload = payload;
    job->files = files;
  }
  const QString id = addJob(std::move(label), storedTask(job, kindTask), std::move(meta), job);
  async::Task<void> execution = execute(id);
  co_await execution;
}

// Skips jobs already in this list and those whose task still runs for an earlier list; the others
// start side by side, each detached.
void UploadJobs::resumeStored() {
  if (disposed_ || owner_.isEmpty() || !store_) return;
  QSet<QString> listed;
  for (const auto& job : std::as_const(stored_)) listed.insert(job->key);
  for (const StoredUploadJob& kept : store_->jobsOf(owner_)) {
    if (listed.contains(kept.key) || runningRecords().contains(kept.key)) continue;
    const StoredTaskFn kindTask = storedKinds().value(kept.kind);
    if (!kindTask) continue;  // a kind this build does not know: kept as it is
    auto job = std::make_shared<StoredUploadJob>(kept);
    diagnostics_->breadcrumb(QStringLiteral("upload"), QStringLiteral("resume ") + kept.kind);
    const QString id = addJob(job->label, storedTask(job, kindTask), job->meta, job);
    async::detach(execute(id));
  }
}

// Reached from both the destructor and the provider's dispose callback, hence the guard. The
// timers are cancelled because their callbacks use this object. Running tasks are left to finish,
// and only a change of user cancels them.
void UploadJobs::disposeAll() {
  if (disposed_) return;
  disposed_ = true;
  watch_.cancel();
  if (scheduler_) {
    for (async::TimerId id : std::exchange(removals_, {})) scheduler_->cancel(id);
  }
  setLeaveReason(kLeaveReason, false);
  setLeaveReason(kUnkeptLeaveReason, false);
}

// Failed jobs count as pending, since leaving would end the chance to retry them. With one job
// done and one kept job failed, the first reason is set and the unkept one is not. The state is
// set before the reasons, so their watchers find the new list in place.
void UploadJobs::publish(QList<UploadJob> jobs) {
  const bool pending =
      std::any_of(jobs.begin(), jobs.end(), [](const UploadJob& j) { return j.phase != UploadPhase::done; });
  const bool unkept = std::any_of(jobs.begin(), jobs.end(), [this](const UploadJob& j) {
    return j.phase != UploadPhase::done && !stored_.contains(j.id);
  });
  setState(std::move(jobs));
  setLeaveReason(kLeaveReason, pending);
  setLeaveReason(kUnkeptLeaveReason, unkept);
}

std::optional<UploadJob> UploadJobs::jobOf(const QString& id) const {
  for (const UploadJob& job : state()) {
    if (job.id == id) return job;
  }
  return std::nullopt;
}

// An id that is no longer listed changes nothing and publishes nothing.
void UploadJobs::replaceJob(const QString& id, const std::function<UploadJob(const UploadJob&)>& change) {
  QList<UploadJob> jobs = state();
  for (UploadJob& job : jobs) {
    if (job.id == id) {
      job = change(job);
      publish(std::move(jobs));
      return;
    }
  }
}

// The job gets no disk record, so while it is unfinished it counts as one that closing would lose.
async::Task<void> UploadJobs::run(QString label, UploadTaskFn task, QVariantMap meta) {
  if (disposed_) co_return;
  const QString id = addJob(std::move(label), std::move(task), std::move(meta));
  async::Task<void> execution = execute(id);
  co_await execution;
}

void UploadJobs::retry(const QString& id) {
  if (disposed_ || !tasks_.contains(id)) return;
  // A job still uploading has its task stored too; running it twice at once would save twice.
  const auto job = jobOf(id);
  if (!job || job->phase != UploadPhase::failed) return;
  // The phase changes before the task starts, so a second retry call is turned away by the check
  // above.
  replaceJob(id, [](const UploadJob& j) { return j.copyWith(0.0, UploadPhase::uploading); });
  async::detach(execute(id));
}

void UploadJobs::dismiss(const QString& id) { forget(id, false); }

// Takes the job out of the maps and the list; keepRecord decides whether its folder on disk goes
// too. The files are released last, because releaseFiles refuses while the job is still listed.
void UploadJobs::forget(const QString& id, bool keepRecord) {
  if (disposed_) return;
  if (const auto job = stored_.take(id); job && !keepRecord && store_) store_->remove(*job);
  tasks_.remove(id);
  lastProgress_.remove(id);
  QList<UploadJob> jobs = state();
  const auto removed = jobs.removeIf([&id](const UploadJob& j) { return j.id == id; });
  if (removed > 0) publish(std::move(jobs));
  releaseFiles(id);
}

// Temporary files are removed only when the job is neither running nor listed. A job dismissed
// during its upload therefore keeps them until execute ends and calls this again.
void UploadJobs::releaseFiles(const QString& id) {
  if (running_.contains(id) || jobOf(id) || !directories_) return;
  for (const QString& path : files_.take(id)) platform::device::removeTemporaryFile(*directories_, path);
}

void UploadJobs::startWatch() {
  // One timer serves all jobs; a second execution finds it set and shares it.
  if (watch_.isSet()) return;
  watch_ = async::ScopedTimer(*scheduler_, scheduler_->every(kWatchPeriod, [this] { watchTick(); }));
}

// Works on a copy of the list and publishes only when a stalled flag flips, so quiet ticks cause
// no rebuild. The flag clears again once progress has been reported.
void UploadJobs::watchTick() {
  const auto now = scheduler_->monotonic();
  QList<UploadJob> jobs = state();
  bool anyUploading = false;
  bool changed = false;
  for (UploadJob& job : jobs) {
    if (job.phase != UploadPhase::uploading) continue;
    anyUploading = true;
    const auto last = lastProgress_.find(job.id);
    const bool stalled = last != lastProgress_.end() && now - *last > kStallAfter;
    if (stalled != job.stalled) {
      job = job.copyWith(std::nullopt, std::nullopt, stalled);
      changed = true;
    }
  }
  if (changed) publish(std::move(jobs));
  // With nothing uploading the timer stops itself, and the next execute starts it again.
  if (!anyUploading) watch_.cancel();
}

async::Task<void> UploadJobs::execute(QString id) {
  const state::Mounted mounted = this->mounted();
  // Each execution takes the next number for its job: the first run is 1 and a retry is 2, after
  // which run 1 no longer counts as current.
  const int attempt = ++attempts_[id];
  // The copy keeps the task's captures alive while its coroutine is suspended, even if forget
  // removes the entry from the map meanwhile.
  const UploadTaskFn task = tasks_.value(id);
  const auto job = jobOf(id);
  if (!task || !job) co_return;
  // The start counts as progress, so a task that has not reported yet is measured from here.
  lastProgress_.insert(id, scheduler_->monotonic());
  startWatch();
  const QString kind = job->kind();
  const QString label = job->label;
  diagnostics_->breadcrumb(QStringLiteral("upload"), QStringLiteral("start ") + (kind.isEmpty() ? label : kind));

  // Whether this execution may still change the list: the notifier lives, the job is listed and
  // no later execution (a retry) took over.
  auto current = [this, mounted, id, attempt] {
    return bool(mounted) && !disposed_ && attempts_.value(id) == attempt && jobOf(id).has_value();
  };

  running_.insert(id);
  // Held locally because forget may take the entry out of stored_ while the task runs, and the
  // record is still needed afterwards.
  const std::shared_ptr<StoredUploadJob> record = stored_.value(id);
  if (record) runningRecords().insert(record->key);
  auto runState = std::make_shared<detail::UploadRun>();
  runState->report = [this, current, id](double fraction) {
    if (!current()) return;
    lastProgress_.insert(id, scheduler_->monotonic());
    // A fraction outside the range is pulled to its edge: 1.2 shows as 1.0.
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    replaceJob(id, [clamped](const UploadJob& j) { return j.copyWith(clamped); });
  };
  // Local shares of the owner and the diagnostics outlive this object, so a change of user still
  // cancels the task and a late failure is still reported.
  const std::shared_ptr<Owner> owner = ownerWatch_;
  const std::shared_ptr<UploadDiagnostics> diagnostics = diagnostics_;
  // If the user has already left, this cancels the run at once, and the check after the task turns
  // even a normal return into a cancellation.
  owner->add(runState);

  std::exception_ptr failure;
  bool aborted = false;
  try {
    async::Task<void> running = task(UploadProgress(runState));
    co_await running;
    // A task that ignored the cancellation still must not count as saved for the new user.
    if (runState->cancelled) throw UploadCancelled();
  } catch (const UploadAbort&) {
    // An abort means that the task gave the job up: it is dropped without an error report or a
    // chance to retry.
    aborted = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // A progress object that outlives its task can no longer reach the list through the report
  // function.
  runState->report = nullptr;
  // From here a later session may resume the record if it is still on disk.
  if (record) runningRecords().remove(record->key);
  if (mounted && !disposed_) {
    // A job dismissed while its task ran gives its files back now.
    running_.remove(id);
    // The running mark has to be gone first, or releaseFiles would return without removing
    // anything.
    releaseFiles(id);
  }

  if (aborted) {
    if (current()) {
      // Dismissing deletes the disk record as well, so the job does not come back at the next
      // start.
      dismiss(id);
    } else if (record && store_) {
      store_->remove(*record);  // dropped by its task: nothing to resume
    }
    co_return;
  }
  if (failure) {
    // Reported even when the list is gone: the crash reporter outlives the session.
    diagnostics->breadcrumb(QStringLiteral("upload"), QStringLiteral("failed: ") + async::describeError(failure));
    diagnostics->recordError(failure, QStringLiteral("upload_failed"), label);
    if (!current()) co_return;
    if (runState->cancelled) {
      // The job belongs to a user who is gone: it can neither be retried nor shown to the next. A
      // kept job stays on disk for that user's next start.
      forget(id, true);
      co_return;
    }
    // Progress stays where it stopped, and the task and the record are kept so that retry, or the
    // next start, can use them.
    replaceJob(id, [](const UploadJob& j) { return j.copyWith(std::nullopt, UploadPhase::failed); });
    co_return;
  }
  // Done: nothing to resume, whether the list still shows the job or not.
  if (record && store_ && !record->key.isEmpty()) store_->remove(*record);
  if (!current()) co_return;
  // The record's folder is already removed, so the later dismiss has nothing left to delete on
  // disk.
  stored_.remove(id);
  tasks_.remove(id);
  replaceJob(id, [](const UploadJob& j) { return j.copyWith(1.0, UploadPhase::done); });
  diagnostics->breadcrumb(QStringLiteral("upload"), QStringLiteral("done"));
  // The finished job stays visible for a while and is then dismissed, which also releases its
  // temporary files.
  const async::TimerId removal = scheduler_->after(kRemoveDoneAfter, [this, mounted, id] {
    if (mounted && !disposed_) dismiss(id);
  });
  // Remembered so that disposeAll can cancel it if the list goes first.
  removals_.append(removal);
}

const platform::state::Provider<UploadJobsSettings> uploadJobsSettingsProvider([](platform::state::Ref&) {
  return UploadJobsSettings{};
});

const platform::state::NotifierProvider<UploadJobs> uploadJobsProvider;

}  // namespace dorv::core
