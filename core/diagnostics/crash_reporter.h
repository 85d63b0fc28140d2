// The application's own error and diagnostics reporter: a trail of breadcrumbs, a session record
// on the device ("cr_session"), an install id, a watch for a blocked user interface and slow
// frames, and reports of errors, one per distinct fingerprint per run, queued on the device
// ("cr_queue") and written to `crashReports` when the user has consented and is signed in (at
// most 8 per run and 25 per UTC day).
//
//   CrashReporter::instance().breadcrumb("upload", "start walls/w1");
//   CrashReporter::instance().recordError(std::current_exception(), std::nullopt, "uncaught_error",
//                                         {.fatal = true});
#pragma once

#include <QRect>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/data/data_backend.h"
#include "platform/async/lifetime_guard.h"
#include "core/diagnostics/device_facts.h"
#include "platform/async/scheduler.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/device/app_lifecycle.h"

namespace dorv::platform::async {
class FrameHooks;
}
namespace dorv::platform::device {
class DeviceInfo;
class PreferencesStore;
}  // namespace dorv::platform::device

namespace dorv::core {

// An error that is no C++ exception (a blocked interface, a lost session): its type name and text.
struct ErrorDescription {
  QString typeName;
  QString message;
};

struct ErrorReportOptions {
  std::optional<QString> context;
  bool fatal = false;
  std::optional<QString> library;
};

// What the toolkit tells about an error it caught (a page that failed to build, a failed paint).
struct ToolkitErrorDetails {
  std::exception_ptr error;
  std::optional<QString> stack;
  QString library;
  // The description of where it happened; may be empty.
  QString context;
  // Hands the lines of further information to `line`, in order; may fail part-way.
  std::function<void(const std::function<void(const QString&)>& line)> informationCollector;
};

// The "padding" of a report's screen facts: the rows of the window that the system's own bars
// (a task bar, a top panel) cover at its top and bottom, in physical pixels, as "<top>/<bottom>".
// `window` and the screen's rectangles are in logical pixels.
QString screenPaddingText(const QRect& window, const QRect& screen, const QRect& available, double pixelRatio);

class CrashReporter {
 public:
  static constexpr int kMaxBreadcrumbs = 60;
  static constexpr int kMaxBreadcrumbLength = 200;
  static constexpr int kMaxQueued = 6;
  static constexpr int kMaxSentPerRun = 8;
  static constexpr int kMaxPerDay = 25;
  static constexpr std::chrono::milliseconds kSessionSaveDelay{6000};
  static constexpr std::chrono::milliseconds kLivenessTick{500};
  static constexpr std::chrono::milliseconds kFreezeGap{4000};
  static constexpr std::chrono::milliseconds kFreezeSpacing{120000};
  static constexpr std::chrono::milliseconds kLostSessionDelay{6000};
  static constexpr std::chrono::milliseconds kWriteTimeLimit{20000};
  static constexpr std::chrono::milliseconds kSlowFrame{1500};

  static CrashReporter& instance();
  // `deviceInfo` defaults to the system's.
  explicit CrashReporter(DataBackend& backend,
                         platform::async::Scheduler& scheduler = platform::async::defaultScheduler(),
                         std::shared_ptr<platform::device::DeviceInfo> deviceInfo = {});
  ~CrashReporter();
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  // Once, at start-up, not awaited: install id, the "app" breadcrumb, the lifecycle, device
  // facts, the liveness watch, the sign-in subscription. Failures inside are ignored.
  platform::async::Task<void> init(platform::device::PreferencesStore* preferences);
  // Measures frames of these hooks too (init takes the process's hooks of that moment).
  void attachFrameHooks(platform::async::FrameHooks& hooks);

  void breadcrumb(const QString& category, const QString& text);
  // Makes, queues and sends a report, at most once per fingerprint per run; never raises. Without
  // a stack, the stack of this call is taken.
  void recordError(std::exception_ptr error, std::optional<QString> stack, const QString& kind,
                   const ErrorReportOptions& options = {});
  void recordError(const ErrorDescription& error, std::optional<QString> stack, const QString& kind,
                   const ErrorReportOptions& options = {});
  void recordToolkitError(const ToolkitErrorDetails& details);
  // The context and information lines, joined with line feeds and with token parameters masked;
  // none when there is nothing.
  static std::optional<QString> describeToolkitContext(const ToolkitErrorDetails& details);

  void setRoute(const QString& route);
  void noteSignInAttempt();
  platform::async::Task<void> markSignedOut();
  // Writes queued reports while consent is given and a user is signed in.
  platform::async::Task<void> flush();
  void didChangeAppLifecycleState(platform::device::AppLifecycleState state);

  // "?token=…" and "&token=…" in place of every token parameter's value.
  static QString maskTokens(const QString& text);
  // The text when it has at most n characters, else its first n − 1 and "…".
  static QString clip(const QString& text, int n);
  // The document of a queued report as it is written to `path`, shortened to the size the server
  // takes (kMaxCrashReportSize).
  static platform::docdb::Map reportDocument(const QString& path, QJsonObject report, const QString& uid);
  // FNV-1a (32 bits) of "<kind>|<type>|<first 4 stack lines, digits folded to #>", base 36.
  static QString fingerprint(const QString& kind, const QString& typeName, const QString& stack);

  const QStringList& breadcrumbs() const { return breadcrumbs_; }
  const QString& sessionId() const { return sessionId_; }
  const QString& installId() const { return installId_; }
  const QString& route() const { return route_; }
  int sentInThisRun() const { return sentInRun_; }
  const DeviceFacts& deviceFacts() const { return device_; }
  // The report made last in this run (queued or not).
  const std::optional<QJsonObject>& lastReport() const { return lastReport_; }

 private:
  void record(const QString& typeName, const QString& message, const QString& stack, const QString& kind,
              const ErrorReportOptions& options);
  QJsonObject buildReport(const QString& typeName, const QString& message, const QString& stack, const QString& kind,
                          const ErrorReportOptions& options, const QString& fingerprint) const;
  void enqueue(const QJsonObject& report);
  QJsonArray readQueue() const;
  void writeQueue(QJsonArray queue);
  int todayCount() const;
  void increaseTodayCount();
  QString todayUtc() const;
  bool consented() const;
  std::optional<QString> signedInUid() const;
  void markDirty();
  void saveSession();
  void livenessTick();
  void onAuthState(const std::optional<platform::auth::User>& user);
  void startLostSessionWatch(const QString& lastUid);
  platform::async::Task<void> runFlush();
  platform::async::Task<void> collectDevice();
  double uptimeSeconds() const;

  DataBackend& backend_;
  platform::async::Scheduler& scheduler_;
  std::shared_ptr<platform::device::DeviceInfo> deviceInfo_;
  platform::device::PreferencesStore* preferences_ = nullptr;
  QStringList breadcrumbs_;
  QSet<QString> reportedFingerprints_;
  QString sessionId_;
  QDateTime startedAt_;
  QString installId_;
  QString route_;
  int sentInRun_ = 0;
  bool clean_ = false;
  bool dirty_ = false;
  bool flushing_ = false;
  bool initialised_ = false;
  platform::async::ScopedTimer saveTimer_;
  platform::async::ScopedTimer livenessTimer_;
  platform::async::ScopedTimer lostSessionTimer_;
  platform::async::Stopwatch uptime_;
  std::chrono::milliseconds lastTick_{0};
  QDateTime lastFreezeReport_;
  DeviceFacts device_;
  std::optional<QJsonObject> lastReport_;
  platform::device::AppLifecycleState lifecycle_ = platform::device::AppLifecycleState::resumed;
  bool signInAttempted_ = false;
  std::optional<QString> lastUidAtStart_;
  qsizetype previousSessionLength_ = 0;
  bool firstAuthEvent_ = true;
  platform::async::Subscription authSubscription_;
  platform::async::Subscription lifecycleSubscription_;
  QList<std::pair<platform::async::FrameHooks*, int>> frameListeners_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
