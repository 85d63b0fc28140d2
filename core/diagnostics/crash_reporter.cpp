/*
 * Turns errors, freezes and lost sign-ins into JSON reports and writes them to a document store,
 * with a trail of recent events to explain them. recordError() leads through record(), which drops
 * repeats by fingerprint, to buildReport() and enqueue(); the queue lives in the preferences
 * store, so unsent reports can outlast the run. flush() is started after a report is queued and
 * when a user signs in, and writes the queue one report at a time. init() has to come first:
 * without a preferences store nothing is saved, queued or sent, though breadcrumbs and the last
 * report are still kept.
 */
#include "core/diagnostics/crash_reporter.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QTimeZone>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "core/analytics/random_id.h"
#include "core/backend/data_services_rules.h"
#include "core/data/following_scheduler.h"
#include "core/data/json_values.h"
#include "core/data/quiet_task.h"
#include "core/config/app_config.h"
#include "core/diagnostics/build_info.h"
#include "core/diagnostics/stack_trace.h"
#include "platform/async/errors.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/timeout.h"
#include "platform/device/device_info.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"
#include "platform/ui/ui_settings.h"

namespace dorv::core {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::device::AppLifecycleState;

namespace {

const QString kInstallKey = QStringLiteral("cr_install");
const QString kSessionKey = QStringLiteral("cr_session");
const QString kQueueKey = QStringLiteral("cr_queue");
// Holds "<yyyyMMdd>:<count>", the UTC day and the number of reports written on it.
const QString kDayKey = QStringLiteral("cr_day");
// Set at sign-in and removed by markSignedOut(). If it is still there at the next start and nobody
// is signed in, the session counts as lost.
const QString kLastUidKey = QStringLiteral("cr_last_uid");
const QString kConsentKey = QStringLiteral("analytics_consent_v1");
const QString kStateErrorType = QStringLiteral("StateError");
constexpr int kGeneralToolkitLibraryLength = 200;

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QJsonObject factsJson(const DeviceFacts& facts) {
  QJsonObject o;
  for (const auto& [key, value] : facts) o.insert(key, value);
  return o;
}

// Dart's form of a duration: "1:00:00.000000", "-5:30:00.000000".
QString offsetText(int seconds) {
  // The sign comes off first so that division and remainder work on a positive number: -19800
  // gives s = 19800, 5 hours and 330 % 60 = 30 minutes.
  const bool negative = seconds < 0;
  const int s = std::abs(seconds);
  return QStringLiteral("%1%2:%3:%4.000000")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject screenJson() {
  QJsonObject o;
  // Windows and the palette need a QGuiApplication; under a plain QCoreApplication, or none, only
  // "dark" (as false) and "textScale" are filled in.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    QWindow* view = nullptr;
    for (QWindow* w : windows)
      if (w->isVisible()) {
        view = w;
        break;
      }
    if (view) {
      // Qt gives window sizes in logical pixels, so they are multiplied by the ratio: 1280x720 at
      // 1.5 is reported as 1920x1080.
      const double ratio = view->devicePixelRatio();
      o.insert(
          QStringLiteral("physicalPx"),
          QStringLiteral("%1x%2").arg(std::lround(view->width() * ratio)).arg(std::lround(view->height() * ratio)));
      o.insert(QStringLiteral("pixelRatio"), QString::number(ratio, 'f', 2));
      const QScreen* screen = view->screen();
      o.insert(QStringLiteral("padding"),
               screen ? screenPaddingText(view->geometry(), screen->geometry(), screen->availableGeometry(), ratio)
                      : QStringLiteral("0/0"));
    }
    const QPalette palette = QGuiApplication::palette();
    // The theme is judged by its colours: a window background darker than its text counts as dark.
    const bool dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
    o.insert(QStringLiteral("dark"), dark ? QStringLiteral("true") : QStringLiteral("false"));
  } else {
    o.insert(QStringLiteral("dark"), QStringLiteral("false"));
  }
  o.insert(QStringLiteral("textScale"),
           QString::number(platform::ui::UiSettings::instance().textScaleFactor(), 'f', 2));
  return o;
}

}  // namespace

QString screenPaddingText(const QRect& window, const QRect& screen, const QRect& available, double pixelRatio) {
  // The system's bars are the screen's parts outside its available area; only the rows of them
  // that lie over the window count.
  const int topBar = std::max(0, available.top() - screen.top());
  // QRect::bottom() is top + height - 1, but only differences of two bottoms are used, so the 1
  // cancels out. A 1080-row screen with 1040 available rows from the top gives 1079 - 1039 = 40.
  const int bottomBar = std::max(0, screen.bottom() - available.bottom());
  const int top = std::clamp(screen.top() + topBar - window.top(), 0, std::max(0, window.height()));
  // Zero when the window ends above the bar, and never more than the window's height. A window
  // over the whole 1080 rows with a 40-row bar gives 1079 - (1079 - 40) = 40, which at ratio 1.5
  // is reported as 60.
  const int bottom = std::clamp(window.bottom() - (screen.bottom() - bottomBar), 0, std::max(0, window.height()));
  return QStringLiteral("%1/%2").arg(std::lround(top * pixelRatio)).arg(std::lround(bottom * pixelRatio));
}

namespace {

QString timezoneText(const QDateTime& now) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  // Both parts are asked for this moment, so they follow daylight saving time.
  return zone.abbreviation(now) + QLatin1Char(' ') + offsetText(zone.offsetFromUtc(now));
}

QString runtimeVersion() {
  return QStringLiteral("Qt %1; %2").arg(QString::fromLatin1(qVersion()), QStringLiteral("GCC " __VERSION__));
}

// The image service has to match exactly, while "widgets" may stand anywhere in the library's
// name. The kind also enters the fingerprint, so the same failure under two kinds makes two
// reports.
QString toolkitKind(const QString& library) {
  if (library == QLatin1String("image resource service")) return QStringLiteral("image_error");
  if (library.contains(QLatin1String("widgets"))) return QStringLiteral("widget_error");
  return QStringLiteral("toolkit_error");
}

}  // namespace

CrashReporter& CrashReporter::instance() {
  // Never destroyed: errors may be reported until the very end of the process.
  static CrashReporter* reporter = new CrashReporter(DataBackend::process(), followingDefaultScheduler());
  return *reporter;
}

// A null deviceInfo selects the system's. The last freeze report is set to the epoch so that the
// first freeze of a run passes the spacing check in livenessTick().
CrashReporter::CrashReporter(DataBackend& backend, platform::async::Scheduler& scheduler,
                             std::shared_ptr<platform::device::DeviceInfo> deviceInfo)
    : backend_(backend),
      scheduler_(scheduler),
      deviceInfo_(deviceInfo ? std::move(deviceInfo) : std::make_shared<platform::device::SystemDeviceInfo>()),
      sessionId_(randomLowerId(10)),
      startedAt_(scheduler.now()),
      uptime_(scheduler),
      lastFreezeReport_(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) {}

CrashReporter::~CrashReporter() {
  lifetime_.end();
  // The listeners capture this object and must not outlive it. The hooks are held as plain
  // pointers, so every attached FrameHooks has to exist still at this point.
  for (const auto& [hooks, id] : frameListeners_) hooks->removeTimingsListener(id);
}

// --- breadcrumbs and the session record ---

double CrashReporter::uptimeSeconds() const { return static_cast<double>(uptime_.elapsed().count()) / 1000.0; }

void CrashReporter::breadcrumb(const QString& category, const QString& text) {
  // One arg() call fills all three places at once, so a "%1" inside the text is left as it is. At
  // 12345 ms, category "route" and text "/home" give "+12.3s route: /home".
  QString crumb = QStringLiteral("+%1s %2: %3").arg(QString::number(uptimeSeconds(), 'f', 1), category, text);
  if (crumb.size() > kMaxBreadcrumbLength) crumb.truncate(kMaxBreadcrumbLength);
  // The oldest breadcrumb makes room, so the trail always ends with the latest events.
  if (breadcrumbs_.size() >= kMaxBreadcrumbs) breadcrumbs_.removeFirst();
  breadcrumbs_.append(crumb);
  markDirty();
}

void CrashReporter::markDirty() {
  dirty_ = true;
  // A timer already running takes this change along. Later changes do not push it back, so a
  // steady stream of breadcrumbs cannot put off the save for ever.
  if (saveTimer_.isSet()) return;
  saveTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(kSessionSaveDelay, [this] {
    // Forget the handle without cancelling: this timer has run.
    platform::async::ScopedTimer done = std::move(saveTimer_);
    (void)done;
    saveSession();
  }));
}

void CrashReporter::saveSession() {
  if (!preferences_) return;
  // A clean state is written even when nothing is marked as changed.
  if (!dirty_ && !clean_) return;
  dirty_ = false;
  QJsonObject record;
  record.insert(QStringLiteral("id"), sessionId_);
  record.insert(QStringLiteral("version"), AppVersion::full());
  record.insert(QStringLiteral("startedAt"), isoUtc(startedAt_));
  record.insert(QStringLiteral("savedAt"), isoUtc(scheduler_.now()));
  record.insert(QStringLiteral("route"), route_);
  record.insert(QStringLiteral("clean"), clean_);
  record.insert(QStringLiteral("crumbs"), QJsonArray::fromStringList(breadcrumbs_));
  runQuietly(
      preferences_->setString(kSessionKey, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))));
}

// --- start-up ---

Task<void> CrashReporter::init(platform::device::PreferencesStore* preferences) {
  if (initialised_) co_return;
  // Set before the first co_await, so a second call made while this one waits returns at once.
  initialised_ = true;
  try {
    // Not owned: the store is used by later saves and flushes and must stay alive as long as the
    // reporter does. It may be null.
    preferences_ = preferences;
    if (preferences_) {
      installId_ = preferences_->getString(kInstallKey).value_or(QString());
      // Read before the first breadcrumb, since that schedules a save which overwrites this
      // record. Only its length is kept, for the lost-session report.
      previousSessionLength_ = preferences_->getString(kSessionKey).value_or(QString()).size();
    }
    if (installId_.isEmpty()) {
      installId_ = randomLowerId(16);
      if (preferences_) co_await preferences_->setString(kInstallKey, installId_);
    }
    breadcrumb(QStringLiteral("app"), QStringLiteral("start %1+%2 %3")
                                          .arg(QLatin1String(AppVersion::kName))
                                          .arg(AppVersion::kBuildNumber)
                                          .arg(platformName()));
    if (const std::shared_ptr<platform::device::AppLifecycle> lifecycle = backend_.lifecycle) {
      lifecycleSubscription_ = lifecycle->changes().listen(
          [this](const AppLifecycleState& state) { didChangeAppLifecycleState(state); }, [](std::exception_ptr) {});
    }
    // Not awaited, so start-up does not wait for it; a report made before it ends carries an empty
    // "device" object.
    runQuietly(collectDevice());
    // Without this the first tick would measure its gap from the reporter's construction and could
    // take a slow start for a freeze.
    lastTick_ = uptime_.elapsed();
    livenessTimer_ =
        platform::async::ScopedTimer(scheduler_, scheduler_.every(kLivenessTick, [this] { livenessTick(); }));
    attachFrameHooks(platform::async::frameHooks());
    if (preferences_) {
      // Has to be read before the sign-in subscription below: onAuthState() overwrites the key on
      // a sign-in and needs the old value to detect a lost session.
      const QString last = preferences_->getString(kLastUidKey).value_or(QString());
      if (!last.isEmpty()) lastUidAtStart_ = last;
    }
    if (const std::shared_ptr<AuthSource> auth = backend_.auth) {
      firstAuthEvent_ = true;
      authSubscription_ = auth->authStateChanges().listen(
          [this](const std::optional<platform::auth::User>& user) { onAuthState(user); }, [](std::exception_ptr) {});
    }
    markDirty();
  } catch (...) {
    // The reporter must never stop the start-up.
  }
}

Task<void> CrashReporter::collectDevice() {
  const platform::async::AliveToken alive = lifetime_.token();
  // This copy of the pointer keeps the object behind *info alive while the coroutine waits, even
  // if the reporter is destroyed meanwhile.
  const std::shared_ptr<platform::device::DeviceInfo> info = deviceInfo_;
  DeviceFacts facts = co_await collectDeviceFacts(*info);
  if (alive) device_ = std::move(facts);
}

void CrashReporter::attachFrameHooks(platform::async::FrameHooks& hooks) {
  // Hooks attached twice would add two breadcrumbs for every slow frame.
  for (const auto& [attached, id] : frameListeners_)
    if (attached == &hooks) return;
  const int id = hooks.addTimingsListener([this](const platform::async::FrameTiming& timing) {
    const qint64 ms = timing.wholeMilliseconds().count();
    // Slow frames only leave a breadcrumb, not a report. A frame of exactly 1500 ms is not noted.
    if (ms > kSlowFrame.count()) breadcrumb(QStringLiteral("jank"), QStringLiteral("frame took %1 ms").arg(ms));
  });
  frameListeners_.append({&hooks, id});
}

// --- sign-in state ---

void CrashReporter::onAuthState(const std::optional<platform::auth::User>& user) {
  // Only the first event after init() can mean a lost session; a later sign-out happens within the
  // run and starts no watch.
  const bool first = std::exchange(firstAuthEvent_, false);
  breadcrumb(QStringLiteral("auth"), user ? QStringLiteral("signed in") : QStringLiteral("signed out"));
  if (user) {
    if (preferences_) runQuietly(preferences_->setString(kLastUidKey, user->uid));
    // Reports queued while nobody was signed in can go out now.
    runQuietly(flush());
  } else if (first && lastUidAtStart_) {
    startLostSessionWatch(*lastUidAtStart_);
  }
}

// Waits six seconds before judging, which leaves time for a session that is restored late or for
// the user to start signing in.
void CrashReporter::startLostSessionWatch(const QString& lastUid) {
  lostSessionTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(kLostSessionDelay, [this, lastUid] {
    try {
      // An attempt to sign in silences the watch even if it does not succeed.
      if (signedInUid() || signInAttempted_) return;
      breadcrumb(QStringLiteral("auth"), QStringLiteral("session lost (was signed in)"));
      ErrorReportOptions options;
      options.library = QStringLiteral("auth");
      // Only the first six characters of the uid go into the report's context.
      options.context = QStringLiteral("platform %1; last uid %2…; previous session %3 bytes")
                            .arg(platformName(), lastUid.left(6))
                            .arg(previousSessionLength_);
      // The empty stack is a given value, so recordError() captures none, and the fingerprint
      // rests on "session_lost|StateError|" alone.
      recordError(
          ErrorDescription{kStateErrorType, QStringLiteral("Signed out at start although the last run was signed in")},
          QString(), QStringLiteral("session_lost"), options);
    } catch (...) {
    }
  }));
}

void CrashReporter::noteSignInAttempt() {
  signInAttempted_ = true;
  breadcrumb(QStringLiteral("auth"), QStringLiteral("sign-in started"));
}

// Without the stored uid the next start begins no lost-session watch. If the removal fails, the
// error is swallowed and that start may report a lost session.
Task<void> CrashReporter::markSignedOut() {
  if (!preferences_) co_return;
  try {
    co_await preferences_->remove(kLastUidKey);
  } catch (...) {
  }
}

void CrashReporter::setRoute(const QString& route) {
  if (route == route_) return;
  route_ = route;
  breadcrumb(QStringLiteral("route"), route);
}

// --- lifecycle and liveness ---

void CrashReporter::didChangeAppLifecycleState(AppLifecycleState state) {
  lifecycle_ = state;
  breadcrumb(QStringLiteral("lifecycle"), platform::device::appLifecycleStateName(state));
  // Timers may stand still while the application is in the background; restarting the gap here
  // keeps that pause from counting as a freeze.
  lastTick_ = uptime_.elapsed();
  // Every state but resumed counts as clean, because the process may end there without further
  // notice. Coming back to resumed clears the mark again.
  clean_ = state != AppLifecycleState::resumed;
  // Saved at once instead of through the timer, which might not get to run any more.
  saveSession();
}

void CrashReporter::livenessTick() {
  const std::chrono::milliseconds now = uptime_.elapsed();
  // The timer is due every 500 ms, so a much larger gap means the thread was busy. A gap of 5300
  // ms exceeds the 4000 ms limit and is reported as "UI blocked for 5300 ms", with 5 s in the
  // context.
  const std::chrono::milliseconds gap = now - lastTick_;
  // Moved on before the checks, so a gap is judged once and not added to the next.
  lastTick_ = now;
  if (lifecycle_ != AppLifecycleState::resumed || gap <= kFreezeGap) return;
  const QDateTime wall = scheduler_.now();
  // Within two minutes of the last accepted freeze, another one leaves neither a breadcrumb nor a
  // report.
  if (lastFreezeReport_.msecsTo(wall) <= kFreezeSpacing.count()) return;
  lastFreezeReport_ = wall;
  const QString message = QStringLiteral("UI blocked for %1 ms").arg(gap.count());
  breadcrumb(QStringLiteral("freeze"), message);
  ErrorReportOptions options;
  options.context = QStringLiteral("The main isolate did not run timers for %1 s").arg(gap.count() / 1000);
  recordError(ErrorDescription{kStateErrorType, message}, std::nullopt, QStringLiteral("freeze"), options);
}

// --- reports ---

// A report the server would refuse for its size gives up its oldest breadcrumbs first, then the
// ends of its stack, context and message (a text keeps at least its first kKeptText characters),
// so that what is sent still says what failed and where. What still does not fit is refused by the
// server and dropped.
platform::docdb::Map CrashReporter::reportDocument(const QString& path, QJsonObject report, const QString& uid) {
  constexpr int kKeptText = 400;
  // Builds the document anew from the current report, so each cut has to be put back into the
  // report before calling it.
  auto document = [&] {
    platform::docdb::Map data = jsonToMap(report);
    data.insert(QStringLiteral("uid"), uid);
    data.insert(QStringLiteral("createdAt"), platform::docdb::Value::serverTimestamp());
    return data;
  };
  platform::docdb::Map data = document();
  auto fits = [&] { return platform::docdb::documentSize(path, data) <= kMaxCrashReportSize; };
  QJsonArray crumbs = report.value(QStringLiteral("breadcrumbs")).toArray();
  while (!fits() && !crumbs.isEmpty()) {
    crumbs.removeFirst();
    report.insert(QStringLiteral("breadcrumbs"), crumbs);
    data = document();
  }
  for (const QString& field : {QStringLiteral("stack"), QStringLiteral("context"), QStringLiteral("message")}) {
    while (!fits()) {
      const QString text = report.value(field).toString();
      if (text.size() <= kKeptText) break;
      // Cuts a third at a time: 14000 characters become 9333, then 6222, then 4148, until the
      // document fits. The floor of 400 makes 500 become 400 rather than 333, and the check above
      // then ends the loop.
      report.insert(field, clip(text, std::max<int>(kKeptText, int(text.size() * 2 / 3))));
      data = document();
    }
  }
  return data;
}

// Needs n of at least 1: left() with a negative count returns the whole text.
QString CrashReporter::clip(const QString& text, int n) {
  if (text.size() <= n) return text;
  return text.left(n - 1) + QChar(0x2026);
}

QString CrashReporter::maskTokens(const QString& text) {
  // The name must follow "?" or "&" directly, so "mytoken=" is left alone. The value ends at "&",
  // white space, a double quote or ")": "?a=1&token=abc&b=2" becomes "?a=1&token=…&b=2".
  static const QRegularExpression token(QStringLiteral("([?&])token=[^&\\s\")]+"));
  QString out = text;
  out.replace(token, QStringLiteral("\\1token=") + QChar(0x2026));
  return out;
}

QString CrashReporter::fingerprint(const QString& kind, const QString& typeName, const QString& stack) {
  static const QRegularExpression digits(QStringLiteral("[0-9]+"));
  QStringList kept;
  for (const QString& line : stack.split(QLatin1Char('\n'))) {
    // Blank lines are skipped and do not count towards the four.
    if (line.trimmed().isEmpty()) continue;
    QString folded = line;
    // Numbers that differ between two occurrences, such as line numbers, must not make two errors
    // of one: "wall.cpp:120" and "wall.cpp:98" both become "wall.cpp:#".
    folded.replace(digits, QStringLiteral("#"));
    kept.append(folded);
    if (kept.size() == 4) break;
  }
  const QString s = kind + QLatin1Char('|') + typeName + QLatin1Char('|') + kept.join(QLatin1Char('|'));
  quint32 hash = 0x811C9DC5u;
  for (const QChar unit : s) {
    // Takes a whole UTF-16 unit per step, so text beyond ASCII hashes differently than its UTF-8
    // bytes would. The unsigned product wraps at 32 bits, as the hash requires.
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return QString::number(hash, 36);
}

// The collector is foreign code that may throw. Its lines are trimmed and empty ones left out, and
// tokens are masked after joining, so the context text is covered too.
std::optional<QString> CrashReporter::describeToolkitContext(const ToolkitErrorDetails& details) {
  QStringList lines;
  if (!details.context.isEmpty()) lines.append(details.context);
  if (details.informationCollector) {
    try {
      details.informationCollector([&lines](const QString& line) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.append(trimmed);
      });
    } catch (...) {
      // Keep what was gathered before the collector failed.
    }
  }
  if (lines.isEmpty()) return std::nullopt;
  return maskTokens(lines.join(QLatin1Char('\n')));
}

void CrashReporter::recordToolkitError(const ToolkitErrorDetails& details) {
  ErrorReportOptions options;
  options.library = details.library;
  options.context = describeToolkitContext(details);
  recordError(details.error, details.stack, toolkitKind(details.library), options);
}

// Whatever fails while a report is made is swallowed here, so callers can use this inside their
// own error handling. A stack that is given but empty is kept as it is; only a missing one is
// captured.
void CrashReporter::recordError(std::exception_ptr error, std::optional<QString> stack, const QString& kind,
                                const ErrorReportOptions& options) {
  try {
    record(exceptionTypeName(error), exceptionMessage(error), stack ? *stack : captureStackTrace(1), kind, options);
  } catch (...) {
  }
}

void CrashReporter::recordError(const ErrorDescription& error, std::optional<QString> stack, const QString& kind,
                                const ErrorReportOptions& options) {
  try {
    record(error.typeName, error.message, stack ? *stack : captureStackTrace(1), kind, options);
  } catch (...) {
  }
}

void CrashReporter::record(const QString& typeName, const QString& message, const QString& stack, const QString& kind,
                           const ErrorReportOptions& options) {
  // The message is not part of the fingerprint: errors of the same kind, type and top stack lines
  // count as one, even if their texts differ.
  const QString fp = fingerprint(kind, typeName, stack);
  if (reportedFingerprints_.contains(fp)) return;
  reportedFingerprints_.insert(fp);
  // Added before the report is built, so the report's own trail ends with this error. Only the
  // message's first line is used.
  breadcrumb(QStringLiteral("error"), typeName + QStringLiteral(": ") + message.section(QLatin1Char('\n'), 0, 0));
  lastReport_ = buildReport(typeName, message, stack, kind, options, fp);
  enqueue(*lastReport_);
}

QJsonObject CrashReporter::buildReport(const QString& typeName, const QString& message, const QString& stack,
                                       const QString& kind, const ErrorReportOptions& options,
                                       const QString& fp) const {
  // Read once, so that the time zone text and "clientTime" describe the same moment.
  const QDateTime now = scheduler_.now();
  QJsonObject r;
  r.insert(QStringLiteral("kind"), kind);
  r.insert(QStringLiteral("fatal"), options.fatal);
  r.insert(QStringLiteral("message"), clip(message, 2000));
  r.insert(QStringLiteral("exceptionType"), clip(typeName, 200));
  r.insert(QStringLiteral("stack"), clip(stack, 14000));
  // The library and context keys are left out altogether when they are not set.
  if (options.library) r.insert(QStringLiteral("library"), clip(*options.library, kGeneralToolkitLibraryLength));
  if (options.context) r.insert(QStringLiteral("context"), clip(*options.context, 2000));
  QJsonArray crumbs;
  for (const QString& crumb : breadcrumbs_) crumbs.append(clip(crumb, 200));
  r.insert(QStringLiteral("breadcrumbs"), crumbs);
  r.insert(QStringLiteral("appVersion"), QLatin1String(AppVersion::kName));
  r.insert(QStringLiteral("build"), AppVersion::kBuildNumber);
  r.insert(QStringLiteral("platform"), platformName());
  r.insert(QStringLiteral("mode"), buildMode());
  r.insert(QStringLiteral("device"), factsJson(device_));
  r.insert(QStringLiteral("screen"), screenJson());
  r.insert(QStringLiteral("locale"), QLocale::system().bcp47Name());
  r.insert(QStringLiteral("timezone"), timezoneText(now));
  r.insert(QStringLiteral("route"), clip(route_, 300));
  r.insert(QStringLiteral("sessionId"), sessionId_);
  r.insert(QStringLiteral("installId"), installId_);
  r.insert(QStringLiteral("uptimeSec"), static_cast<qint64>(uptime_.elapsed().count() / 1000));
  r.insert(QStringLiteral("lifecycle"), platform::device::appLifecycleStateName(lifecycle_));
  // Memory is asked for at the time of the error, unlike the device facts, which were gathered
  // once at start-up.
  r.insert(QStringLiteral("memory"), factsJson(memoryFacts(*deviceInfo_)));
  r.insert(QStringLiteral("runtimeVersion"), clip(runtimeVersion(), 120));
  r.insert(QStringLiteral("fingerprint"), fp);
  r.insert(QStringLiteral("clientTime"), isoUtc(now));
  return r;
}

QJsonArray CrashReporter::readQueue() const {
  if (!preferences_) return {};
  const QString text = preferences_->getString(kQueueKey).value_or(QString());
  // Missing or broken text parses to an empty document and so to an empty queue; entries that are
  // not objects are skipped.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  QJsonArray out;
  for (const QJsonValue& entry : doc.array())
    if (entry.isObject()) out.append(entry);
  return out;
}

void CrashReporter::writeQueue(QJsonArray queue) {
  if (!preferences_) return;
  while (queue.size() > kMaxQueued) queue.removeFirst();
  runQuietly(
      preferences_->setString(kQueueKey, QString::fromUtf8(QJsonDocument(queue).toJson(QJsonDocument::Compact))));
}

void CrashReporter::enqueue(const QJsonObject& report) {
  // After eight successful writes in this run new reports are no longer stored, though
  // lastReport() still shows them.
  if (sentInRun_ >= kMaxSentPerRun) return;
  QJsonArray queue = readQueue();
  queue.append(report);
  // Stored before flush() starts, because runFlush() reads its reports from the store alone.
  writeQueue(std::move(queue));
  runQuietly(flush());
}

QString CrashReporter::todayUtc() const { return scheduler_.now().toUTC().date().toString(QStringLiteral("yyyyMMdd")); }

int CrashReporter::todayCount() const {
  if (!preferences_) return 0;
  const QStringList parts = preferences_->getString(kDayKey).value_or(QString()).split(QLatin1Char(':'));
  // A count from another day, or text of another form, is taken as 0, so the daily limit starts
  // afresh at midnight UTC.
  if (parts.size() != 2 || parts[0] != todayUtc()) return 0;
  bool ok = false;
  const int count = parts[1].toInt(&ok);
  return ok ? count : 0;
}

void CrashReporter::increaseTodayCount() {
  if (!preferences_) return;
  runQuietly(preferences_->setString(kDayKey, QStringLiteral("%1:%2").arg(todayUtc()).arg(todayCount() + 1)));
}

// No stored answer means no consent. The store is asked on every call, so a changed answer counts
// from the next flush on.
bool CrashReporter::consented() const { return preferences_ && preferences_->getBool(kConsentKey).value_or(false); }

std::optional<QString> CrashReporter::signedInUid() const {
  const std::shared_ptr<AuthSource> auth = backend_.auth;
  if (!auth) return std::nullopt;
  const std::optional<platform::auth::User> user = auth->currentUser();
  if (!user) return std::nullopt;
  return user->uid;
}

Task<void> CrashReporter::flush() {
  // Only one flush runs at a time, since two would send the same queued reports twice. A report
  // queued meanwhile stays in the store for a later flush.
  if (flushing_ || !preferences_ || !consented() || !signedInUid()) co_return;
  flushing_ = true;
  try {
    co_await runFlush();
  } catch (...) {
    // The flag must be cleared on failure too, or no further flush would start in this run.
    flushing_ = false;
    throw;
  }
  flushing_ = false;
}

Task<void> CrashReporter::runFlush() {
  const platform::async::AliveToken alive = lifetime_.token();
  // A snapshot: reports added while the writes below are waiting are not visited by this loop.
  const QJsonArray pending = readQueue();
  for (const QJsonValue& entry : pending) {
    if (todayCount() >= kMaxPerDay) {
      // The day's reports are spent: what is left is dropped, not kept for tomorrow.
      writeQueue(QJsonArray());
      break;
    }
    // Asked again for each report, because the user may sign out or change during the previous
    // write.
    const std::optional<QString> uid = signedInUid();
    const std::shared_ptr<DocumentWriter> documents = backend_.documents;
    if (!uid || !documents) break;
    const QJsonObject report = entry.toObject();
    // User, fingerprint and UTC day name the document, so the same error met again by that user on
    // that day leads to the same path.
    const QString path = QStringLiteral("crashReports/%1_%2_%3")
                             .arg(*uid, report.value(QStringLiteral("fingerprint")).toString(), todayUtc());
    const platform::docdb::Map data = reportDocument(path, report, *uid);
    bool drop = false;
    bool stop = false;
    try {
      co_await platform::async::withTimeout(documents->set(path, data), kWriteTimeLimit, scheduler_);
      if (!alive) co_return;
      ++sentInRun_;
      // Only successful writes count towards the limits per run and per day.
      increaseTodayCount();
      drop = true;
    } catch (const platform::docdb::DocdbError& e) {
      if (!alive) co_return;
      const auto code = e.code();
      // The server would refuse these reports again, so they are removed. After other errors the
      // report stays queued and the loop ends.
      drop =
          code == platform::docdb::ErrorCode::PermissionDenied || code == platform::docdb::ErrorCode::InvalidArgument;
      stop = !drop;
    } catch (...) {
      // A time-out or a failure of the transport: this and the later reports wait for the next flush.
      if (!alive) co_return;
      stop = true;
    }
    if (stop) break;
    if (drop) {
      // The stored queue may have grown while the write ran; remove just this report from it.
      QJsonArray queue = readQueue();
      for (qsizetype i = 0; i < queue.size(); ++i) {
        // Found by content, not by position: the queue may have lost its oldest entries during the
        // write, which shifts the indexes.
        if (queue[i].toObject() == report) {
          queue.removeAt(i);
          break;
        }
      }
      writeQueue(std::move(queue));
    }
  }
  writeQueue(readQueue());
}

}  // namespace dorv::core
