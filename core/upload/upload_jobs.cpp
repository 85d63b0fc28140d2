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

void UploadProgress::operator()(double fraction) const {
  ensureActive();
  if (run_->report) run_->report(fraction);
}

bool UploadProgress::isCancelled() const { return run_->cancelled; }

void UploadProgress::ensureActive() const {
  if (run_->cancelled) throw UploadCancelled();
}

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

}  // namespace

// The user the jobs belong to, watched for as long as any of their tasks runs (also after the
// job list itself is gone): a change of the signed-in uid cancels every running task.
struct UploadJobs::Owner {
  QString uid;
  bool left = false;
  std::vector<std::weak_ptr<detail::UploadRun>> runs;
  async::Subscription subscription;

  void signedIn(const std::optional<QString>& now) {
    if (left || now.value_or(QString()) == uid) return;
    left = true;
    for (auto& weak : std::exchange(runs, {})) {
      if (auto run = weak.lock()) run->cancel();
    }
  }
  void add(const std::shared_ptr<detail::UploadRun>& run) {
    if (left) {
      run->cancel();
      return;
    }
    std::erase_if(runs, [](const std::weak_ptr<detail::UploadRun>& w) { return w.expired(); });
    runs.push_back(run);
  }
};

UploadJob UploadJob::copyWith(std::optional<double> p, std::optional<UploadPhase> ph, bool s) const {
  UploadJob next = *this;
  if (p) next.progress = *p;
  if (ph) next.phase = *ph;
  next.stalled = s;
  return next;
}

UploadJobs::~UploadJobs() { disposeAll(); }

QList<UploadJob> UploadJobs::build(state::Ref& ref) {
  const UploadJobsSettings settings = ref.read(uploadJobsSettingsProvider);
  scheduler_ = settings.scheduler ? settings.scheduler : &async::defaultScheduler();
  directories_ = settings.directories ? settings.directories : std::make_shared<platform::device::SystemDirectories>();
  diagnostics_ = settings.diagnostics ? settings.diagnostics : std::make_shared<CrashReporterDiagnostics>();
  const auto uid = settings.currentUid ? settings.currentUid() : processUid();
  owner_ = uid.value_or(QString());
  ownerWatch_ = std::make_shared<Owner>();
  ownerWatch_->uid = owner_;
  const auto changes = settings.uidChanges ? settings.uidChanges : processUidChanges();
  if (changes) {
    std::weak_ptr<Owner> weak = ownerWatch_;
    ownerWatch_->subscription = changes->listen(
        [weak](const std::optional<QString>& now) {
          if (auto owner = weak.lock()) owner->signedIn(now);
        },
        [](std::exception_ptr) {});
  }
  ref.onDispose([this] { disposeAll(); });
  return {};
}

void UploadJobs::disposeAll() {
  if (disposed_) return;
  disposed_ = true;
  watch_.cancel();
  if (scheduler_) {
    for (async::TimerId id : std::exchange(removals_, {})) scheduler_->cancel(id);
  }
  setLeaveReason(kLeaveReason, false);
}

void UploadJobs::publish(QList<UploadJob> jobs) {
  const bool pending = std::any_of(jobs.begin(), jobs.end(), [](const UploadJob& j) { return j.phase != UploadPhase::done; });
  setState(std::move(jobs));
  setLeaveReason(kLeaveReason, pending);
}

std::optional<UploadJob> UploadJobs::jobOf(const QString& id) const {
  for (const UploadJob& job : state()) {
    if (job.id == id) return job;
  }
  return std::nullopt;
}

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

async::Task<void> UploadJobs::run(QString label, UploadTaskFn task, QVariantMap meta) {
  if (disposed_) co_return;
  UploadJob job;
  job.id = QStringLiteral("job%1").arg(counter_++);
  job.meta = std::move(meta);
  job.label = std::move(label);
  const QStringList files = job.meta.value(kTemporaryFilesKey).toStringList();
  if (!files.isEmpty()) files_.insert(job.id, files);
  tasks_.insert(job.id, std::move(task));
  QList<UploadJob> jobs = state();
  jobs.append(job);
  publish(std::move(jobs));
  async::Task<void> execution = execute(job.id);
  co_await execution;
}

void UploadJobs::retry(const QString& id) {
  if (disposed_ || !tasks_.contains(id)) return;
  // A job still uploading has its task stored too; running it twice at once would save twice.
  const auto job = jobOf(id);
  if (!job || job->phase != UploadPhase::failed) return;
  replaceJob(id, [](const UploadJob& j) { return j.copyWith(0.0, UploadPhase::uploading); });
  async::detach(execute(id));
}

void UploadJobs::dismiss(const QString& id) {
  if (disposed_) return;
  tasks_.remove(id);
  lastProgress_.remove(id);
  QList<UploadJob> jobs = state();
  const auto removed = jobs.removeIf([&id](const UploadJob& j) { return j.id == id; });
  if (removed > 0) publish(std::move(jobs));
  releaseFiles(id);
}

void UploadJobs::releaseFiles(const QString& id) {
  if (running_.contains(id) || jobOf(id) || !directories_) return;
  for (const QString& path : files_.take(id)) platform::device::removeTemporaryFile(*directories_, path);
}

void UploadJobs::startWatch() {
  if (watch_.isSet()) return;
  watch_ = async::ScopedTimer(*scheduler_, scheduler_->every(kWatchPeriod, [this] { watchTick(); }));
}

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
  if (!anyUploading) watch_.cancel();
}

async::Task<void> UploadJobs::execute(QString id) {
  const state::Mounted mounted = this->mounted();
  const int attempt = ++attempts_[id];
  const UploadTaskFn task = tasks_.value(id);
  const auto job = jobOf(id);
  if (!task || !job) co_return;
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
  auto runState = std::make_shared<detail::UploadRun>();
  runState->report = [this, current, id](double fraction) {
    if (!current()) return;
    lastProgress_.insert(id, scheduler_->monotonic());
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    replaceJob(id, [clamped](const UploadJob& j) { return j.copyWith(clamped); });
  };
  const std::shared_ptr<Owner> owner = ownerWatch_;
  const std::shared_ptr<UploadDiagnostics> diagnostics = diagnostics_;
  owner->add(runState);

  std::exception_ptr failure;
  bool aborted = false;
  try {
    async::Task<void> running = task(UploadProgress(runState));
    co_await running;
    // A task that ignored the cancellation still must not count as saved for the new user.
    if (runState->cancelled) throw UploadCancelled();
  } catch (const UploadAbort&) {
    aborted = true;
  } catch (...) {
    failure = std::current_exception();
  }
  runState->report = nullptr;
  if (mounted && !disposed_) {
    // A job dismissed while its task ran gives its files back now.
    running_.remove(id);
    releaseFiles(id);
  }

  if (aborted) {
    if (current()) dismiss(id);
    co_return;
  }
  if (failure) {
    // Reported even when the list is gone: the crash reporter outlives the session.
    diagnostics->breadcrumb(QStringLiteral("upload"), QStringLiteral("failed: ") + async::describeError(failure));
    diagnostics->recordError(failure, QStringLiteral("upload_failed"), label);
    if (!current()) co_return;
    if (runState->cancelled) {
      // The job belongs to a user who is gone: it can neither be retried nor shown to the next.
      dismiss(id);
      co_return;
    }
    replaceJob(id, [](const UploadJob& j) { return j.copyWith(std::nullopt, UploadPhase::failed); });
    co_return;
  }
  if (!current()) co_return;
  tasks_.remove(id);
  replaceJob(id, [](const UploadJob& j) { return j.copyWith(1.0, UploadPhase::done); });
  diagnostics->breadcrumb(QStringLiteral("upload"), QStringLiteral("done"));
  const async::TimerId removal = scheduler_->after(kRemoveDoneAfter, [this, mounted, id] {
    if (mounted && !disposed_) dismiss(id);
  });
  removals_.append(removal);
}

const platform::state::Provider<UploadJobsSettings> uploadJobsSettingsProvider([](platform::state::Ref&) {
  return UploadJobsSettings{};
});

const platform::state::NotifierProvider<UploadJobs> uploadJobsProvider;

}  // namespace dorv::core
