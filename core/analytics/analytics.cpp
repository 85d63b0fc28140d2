/*
 * Turns calls from the application into queued usage events and writes them in batches as database
 * documents. An event goes through track, which checks that tracking is active, into recordEvent,
 * which queues it and sets timers for saving and, once enough is pending, for an early flush.
 * flush admits one write at a time; runFlush takes a batch, stores it, writes it and settles it.
 * onUser decides whose events the queue holds, and lifecycle changes yield the session events.
 * Until init has run, nothing is recorded.
 */
#include "core/analytics/analytics.h"

#include "dorv/build_settings.h"

#include <QCryptographicHash>

#include "core/analytics/random_id.h"
#include "core/data/following_scheduler.h"
#include "core/data/quiet_task.h"
#include "core/config/app_config.h"
#include "core/diagnostics/build_info.h"
#include "core/localization/app_strings.h"
#include "platform/async/errors.h"
#include "platform/async/timeout.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/error.h"

namespace dorv::core {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::device::AppLifecycleState;

namespace {

const QString kQueueKey = QStringLiteral("an_queue");
// A missing entry counts as no consent, because enabled() falls back to false.
const QString kConsentKey = QStringLiteral("analytics_consent_v1");

// The one excluded account of this build: the digest of its e-mail address (here of the
// placeholder "analytics-excluded@dorv.invalid"; the release build sets its own).

QString sha256Hex(const QString& text) {
  // toHex gives lower-case digits, the form to which ofBuild brings the configured digests.
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Deprecated language codes as the platform replaces them.
QString canonicalLanguage(const QString& code) {
  if (code == QLatin1String("iw")) return QStringLiteral("he");
  if (code == QLatin1String("in")) return QStringLiteral("id");
  if (code == QLatin1String("ji")) return QStringLiteral("yi");
  if (code == QLatin1String("jw")) return QStringLiteral("jv");
  return code;
}

// Judges by shape: 15 or more characters count whatever they are, 6 to 14 only when all are ASCII
// letters or digits with at least one digit. So "a1b2c3" is an id, while "routes" (no digit) and
// "wall-12" (a hyphen) are not.
bool isIdSegment(const QString& segment) {
  if (segment.size() >= 15) return true;
  if (segment.size() < 6) return false;
  bool digit = false;
  for (const QChar c : segment) {
    const char16_t u = c.unicode();
    const bool isDigit = u >= u'0' && u <= u'9';
    const bool isLetter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (!isDigit && !isLetter) return false;
    digit = digit || isDigit;
  }
  return digit;
}

}  // namespace

Analytics::Settings Analytics::Settings::ofBuild() {
  Settings s;
  // A variable set to an empty text counts as unset, so the build's list still applies.
  QString configured = qEnvironmentVariable("DORV_ANALYTICS_EXCLUDED_DIGESTS");
  if (configured.isEmpty()) configured = QString::fromLatin1(build::kAnalyticsExcludedDigests);
  for (const QString& d : configured.split(QLatin1Char(','), Qt::SkipEmptyParts))
    s.excludedEmailDigests.insert(d.trimmed().toLower());
  // A function rather than a fixed text, so each batch carries the language in use when it is
  // built.
  s.languageCode = [] { return AppStrings::locale().languageCode(); };
  return s;
}

Analytics& Analytics::instance() {
  // Never destroyed, like the crash reporter: events may be recorded until the process ends.
  static Analytics* analytics = new Analytics(DataBackend::process(), Settings::ofBuild(), followingDefaultScheduler());
  return *analytics;
}

// The session id stays the same for the object's whole life; a "session_start" event does not draw
// a new one. The backend and the scheduler are held by reference and must outlive the object.
Analytics::Analytics(DataBackend& backend, Settings settings, platform::async::Scheduler& scheduler)
    : backend_(backend), settings_(std::move(settings)), scheduler_(scheduler), sessionId_(randomLowerId(10)) {}

Analytics::~Analytics() { lifetime_.end(); }

QString Analytics::randomId(int length) { return randomLowerId(length); }

void Analytics::init(platform::device::PreferencesStore* preferences) {
  if (initialised_) return;
  try {
    preferences_ = preferences;
    // Restored before the auth subscription, because onUser compares the stored owner with the
    // user to keep or discard these events.
    if (preferences_) queue_.restore(preferences_->getString(kQueueKey).value_or(QString()));
    initialised_ = true;
    if (const std::shared_ptr<platform::device::AppLifecycle> lifecycle = backend_.lifecycle) {
      lifecycleSubscription_ = lifecycle->changes().listen(
          [this](const AppLifecycleState& state) { didChangeAppLifecycleState(state); }, [](std::exception_ptr) {});
    }
    // The first "session_end" measures from here when no resumed state arrives before it.
    foregroundAt_ = scheduler_.now();
    if (const std::shared_ptr<AuthSource> auth = backend_.auth) {
      authSubscription_ = auth->authStateChanges().listen(
          [this](const std::optional<platform::auth::User>& user) { onUser(user); }, [](std::exception_ptr) {});
    }
    // A tick while tracking is inactive ends at flush's first check, so the timers can run before
    // anyone signs in or consents.
    periodicTimer_ =
        platform::async::ScopedTimer(scheduler_, scheduler_.every(kFlushPeriod, [this] { runQuietly(flush()); }));
    firstFlushTimer_ =
        platform::async::ScopedTimer(scheduler_, scheduler_.after(kFirstFlush, [this] { runQuietly(flush()); }));
  } catch (...) {
  }
}

bool Analytics::enabled() const { return preferences_ && preferences_->getBool(kConsentKey).value_or(false); }

// Events arriving while this is false are dropped, not held back; only the start-up time of
// markReady waits.
bool Analytics::trackingActive() const { return initialised_ && enabled() && !excluded_ && !uid_.isEmpty(); }

void Analytics::track(const QString& name, const std::optional<QString>& key,
                      const std::optional<std::variant<qint64, double>>& value) {
  try {
    if (trackingActive()) recordEvent(name, key, value);
  } catch (...) {
  }
}

// Does not check trackingActive itself: each caller must have done so.
void Analytics::recordEvent(const QString& name, const std::optional<QString>& key,
                            const std::optional<std::variant<qint64, double>>& value) {
  AnalyticsEvent event;
  event.name = name;
  event.time = scheduler_.now().toMSecsSinceEpoch();
  if (key) event.key = key->left(kMaxKeyLength);
  event.value = value;
  queue_.add(event);
  scheduleSave();
  // From the 60th pending event on, each event asks for an early flush; the request is ignored
  // while one is already scheduled.
  if (queue_.pending().size() >= kFlushSoonPending) scheduleFlushSoon();
}

void Analytics::scheduleSave() {
  // A timer already set is not pushed back, so a steady stream of events cannot postpone the save
  // beyond its 5 seconds.
  if (saveTimer_.isSet()) return;
  saveTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(kSaveDelay, [this] {
    // Taking the timer out of the member frees it, so an event recorded later can set a new one.
    platform::async::ScopedTimer done = std::move(saveTimer_);
    (void)done;
    saveNow();
  }));
}

void Analytics::scheduleFlushSoon() {
  if (flushSoonTimer_.isSet()) return;
  flushSoonTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(kFlushSoon, [this] {
    // Emptied before the flush starts, because runFlush may schedule the next one itself.
    platform::async::ScopedTimer done = std::move(flushSoonTimer_);
    (void)done;
    runQuietly(flush());
  }));
}

void Analytics::saveNow() {
  if (!preferences_) return;
  // Removing the entry also forgets the stored owner; onUser sets it again once a user is known.
  if (queue_.isEmpty())
    runQuietly(preferences_->remove(kQueueKey));
  else
    runQuietly(preferences_->setString(kQueueKey, queue_.encode()));
}

// For "/walls/a1b2c3d4/routes?tab=1" the query goes first, the split gives three segments, and the
// middle one, 8 characters with digits, becomes ":id": "walls/:id/routes". Segments after the
// fifth are cut off.
QString Analytics::screenKeyOf(const QString& location) {
  QString path = location.section(QLatin1Char('?'), 0, 0);
  path = path.section(QLatin1Char('#'), 0, 0);
  QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.size() > 5) segments = segments.mid(0, 5);
  for (QString& segment : segments)
    if (isIdSegment(segment)) segment = QStringLiteral(":id");
  if (segments.isEmpty()) return QStringLiteral("home");
  return segments.join(QLatin1Char('/'));
}

void Analytics::screen(const QString& location) {
  try {
    const QString key = screenKeyOf(location);
    if (key.isEmpty() || key == lastScreen_) return;
    // Remembered even when track drops the event. grantConsent and onUser therefore clear it, or
    // the screen already open would be skipped when reported again.
    lastScreen_ = key;
    track(QStringLiteral("screen"), key);
  } catch (...) {
  }
}

void Analytics::markReady(qint64 milliseconds) {
  try {
    pendingReady_ = milliseconds;
    // Kept with the time so that onUser can tell whether it belongs to the user who signs in
    // later.
    pendingReadyUid_ = uid_;
    if (trackingActive()) {
      pendingReady_.reset();
      recordEvent(QStringLiteral("app_ready"), std::nullopt, milliseconds);
    }
  } catch (...) {
  }
}

Task<void> Analytics::grantConsent() {
  if (!preferences_) co_return;
  // Awaited before track, which reads the consent back from the preferences and would otherwise
  // drop the event.
  co_await preferences_->setBool(kConsentKey, true);
  lastScreen_.clear();
  track(QStringLiteral("session_start"));
}

void Analytics::onUser(const std::optional<platform::auth::User>& user) {
  try {
    const QString uid = user ? user->uid : QString();
    // Trimmed and lower-cased before hashing, so the configured digests must be made from
    // addresses in that form.
    const QString email = user && user->email ? user->email->trimmed().toLower() : QString();
    excluded_ = !email.isEmpty() && settings_.excludedEmailDigests.contains(sha256Hex(email));
    if (excluded_) {
      // With the queue empty, saveNow removes the stored copy as well.
      queue_.clear();
      saveNow();
    }
    // A repeated notification for the same user starts no new session.
    if (uid != uid_) {
      // batchData labels a batch with uid_, so events of another owner must not stay. Signing out
      // gives an empty uid, which also differs from the owner and drops what was unsent.
      if (queue_.owner() != uid) {
        queue_.clear();
        queue_.setOwner(uid);
      }
      // Set before track, which records nothing while uid_ is empty.
      uid_ = uid;
      lastScreen_.clear();
      if (!uid.isEmpty()) {
        track(QStringLiteral("session_start"));
        // A start-up measured while another user was signed in is not this user's.
        if (pendingReady_ && !pendingReadyUid_.isEmpty() && pendingReadyUid_ != uid) pendingReady_.reset();
        if (pendingReady_ && trackingActive()) {
          const qint64 ready = *std::exchange(pendingReady_, std::nullopt);
          recordEvent(QStringLiteral("app_ready"), std::nullopt, ready);
        }
      }
    }
  } catch (...) {
  }
}

// The time is written in base 36: 1700000000000 becomes "loyw3v28". All three texts go in with one
// arg call, so a percent sign in the uid is not taken for a place marker.
QString Analytics::makeBatchId() const {
  return QStringLiteral("%1_%2_%3")
      .arg(uid_, QString::number(scheduler_.now().toMSecsSinceEpoch(), 36), randomLowerId(4));
}

// Only the events and the id belong to the batch; the rest is read at each attempt, so a batch
// sent again after a restart carries the new session id and time.
platform::docdb::Map Analytics::batchData(const InflightBatch& batch) const {
  platform::docdb::Array events;
  for (const AnalyticsEvent& e : batch.events) events.append(platform::docdb::Value(e.toMap()));
  platform::docdb::Map data;
  data.insert(QStringLiteral("uid"), uid_);
  data.insert(QStringLiteral("sessionId"), sessionId_);
  data.insert(QStringLiteral("platform"), platformName());
  data.insert(QStringLiteral("appVersion"), QString::fromLatin1(AppVersion::kName));
  data.insert(QStringLiteral("locale"),
              canonicalLanguage(settings_.languageCode ? settings_.languageCode() : QString()));
  data.insert(QStringLiteral("events"), platform::docdb::Value(std::move(events)));
  data.insert(QStringLiteral("clientTime"), scheduler_.now().toUTC().toString(Qt::ISODateWithMs));
  data.insert(QStringLiteral("createdAt"), platform::docdb::Value::serverTimestamp());
  return data;
}

Task<void> Analytics::flush() {
  // No co_await lies between this check and setting flushing_, so a second flush cannot slip in
  // between.
  if (flushing_ || !trackingActive()) co_return;
  const std::shared_ptr<AuthSource> auth = backend_.auth;
  if (!auth) co_return;
  // The source is asked directly, since uid_ changes only when onUser is notified. Signed-in user,
  // uid_ and queue owner must agree before anything is written.
  const std::optional<platform::auth::User> user = auth->currentUser();
  if (!user || user->uid != uid_ || queue_.owner() != uid_) co_return;
  flushing_ = true;
  try {
    co_await runFlush();
  } catch (...) {
  }
  flushing_ = false;
}

Task<void> Analytics::runFlush() {
  const platform::async::AliveToken alive = lifetime_.token();
  // Returns a batch left in flight before making a new one; makeBatchId runs only for a new one.
  const std::optional<InflightBatch> batch = queue_.nextBatch([this] { return makeBatchId(); });
  if (!batch) co_return;
  // The batch in flight is stored before it is written, so a crash mid-write re-sends the same id.
  saveNow();
  const std::shared_ptr<DocumentWriter> documents = backend_.documents;
  // The batch stays in flight for a later flush.
  if (!documents) co_return;
  const QString path = QStringLiteral("analyticsBatches/") + batch->id;
  const platform::docdb::Map data = batchData(*batch);
  try {
    co_await platform::async::withTimeout(documents->set(path, data), kWriteTimeLimit, scheduler_);
    if (!alive) co_return;
    // If onUser cleared the queue during the write, nothing is in flight and this changes nothing.
    queue_.sent(batch->id);
  } catch (const platform::docdb::DocdbError& e) {
    if (!alive) co_return;
    // Refused batches are dropped; any other database failure keeps the batch in flight.
    if (e.code() == platform::docdb::ErrorCode::PermissionDenied ||
        e.code() == platform::docdb::ErrorCode::AlreadyExists)
      queue_.sent(batch->id);
  } catch (const platform::async::TimeoutError&) {
    // Stays in flight: the next flush writes it again with the same id.
  }
  if (!alive) co_return;
  // Brings the stored copy up to date, so that a settled batch is not sent again after a restart.
  saveNow();
  // With 150 events queued, a batch takes 100 and the remaining 50 go out in about 20 seconds; 30
  // left over would wait for the periodic flush.
  if (queue_.pending().size() >= kFlushAgainPending) scheduleFlushSoon();
}

void Analytics::didChangeAppLifecycleState(AppLifecycleState state) {
  try {
    const QDateTime now = scheduler_.now();
    if (state == AppLifecycleState::resumed) {
      const std::optional<QDateTime> background = std::exchange(backgroundAt_, std::nullopt);
      foregroundAt_ = now;
      // The absence must exceed 30 minutes; a shorter one continues the session.
      if (background && background->msecsTo(now) > kNewSessionAfter.count()) track(QStringLiteral("session_start"));
    } else if (state == AppLifecycleState::paused || state == AppLifecycleState::hidden) {
      if (foregroundAt_) {
        // The exchange empties foregroundAt_, so hidden followed by paused gives one
        // "session_end", not two.
        const qint64 seconds = std::exchange(foregroundAt_, std::nullopt)->secsTo(now);
        // Less than a full second is not recorded, and 18000 seconds are recorded as 14400.
        if (seconds > 0) track(QStringLiteral("session_end"), std::nullopt, std::min(seconds, kMaxSessionSeconds));
      }
      // Keeps the earlier moment when hidden and paused both arrive.
      if (!backgroundAt_) backgroundAt_ = now;
      // Saved without waiting for the timer, because the process may end in the background.
      saveNow();
      runQuietly(flush());
    }
  } catch (...) {
  }
}

}  // namespace dorv::core
