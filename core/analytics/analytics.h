// The application's own usage statistics: named events (which screens and features are used,
// never texts or photos) kept in a per-user queue on the device ("an_queue") and written in
// batches of at most 100 to `analyticsBatches`, only for a signed-in user who has consented and
// is not on the exclusion list.
//
//   Analytics::instance().track("route_send", QStringLiteral("flash"));
//   Analytics::instance().screen(router.location());
#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include "core/analytics/event_queue.h"
#include "platform/async/lifetime_guard.h"
#include "core/data/data_backend.h"
#include "platform/async/scheduler.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/device/app_lifecycle.h"

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

class Analytics {
 public:
  static constexpr std::chrono::milliseconds kFirstFlush{45000};
  static constexpr std::chrono::milliseconds kFlushPeriod{180000};
  static constexpr std::chrono::milliseconds kFlushSoon{20000};
  static constexpr std::chrono::milliseconds kSaveDelay{5000};
  static constexpr std::chrono::milliseconds kWriteTimeLimit{20000};
  static constexpr std::chrono::milliseconds kNewSessionAfter{30 * 60 * 1000};
  static constexpr int kFlushSoonPending = 60;
  static constexpr int kFlushAgainPending = 40;
  static constexpr int kMaxKeyLength = 40;
  static constexpr qint64 kMaxSessionSeconds = 14400;

  struct Settings {
    // Lower-case hexadecimal SHA-256 digests of the e-mail addresses whose use is never recorded.
    QSet<QString> excludedEmailDigests;
    // The language code of the catalogue's current language.
    std::function<QString()> languageCode;
    // The settings of this build: one excluded digest (DORV_ANALYTICS_EXCLUDED_DIGESTS, a
    // comma-separated list, replaces it) and the catalogue's current language.
    static Settings ofBuild();
  };

  static Analytics& instance();
  Analytics(DataBackend& backend, Settings settings,
            platform::async::Scheduler& scheduler = platform::async::defaultScheduler());
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Once per process (later calls do nothing); not awaited by the start-up sequence.
  void init(platform::device::PreferencesStore* preferences);
  // Whether the user has consented ("analytics_consent_v1").
  bool enabled() const;
  // Records an event while tracking is active; never raises.
  void track(const QString& name, const std::optional<QString>& key = std::nullopt,
             const std::optional<std::variant<qint64, double>>& value = std::nullopt);
  // A "screen" event for a new screen key of the location.
  void screen(const QString& location);
  // The location's path without query, fragment and ids: "walls/:id/routes"; "home" when empty.
  static QString screenKeyOf(const QString& location);
  // The start-up time, recorded as "app_ready" now or when a user becomes known.
  void markReady(qint64 milliseconds);
  // Stores the consent and records "session_start".
  platform::async::Task<void> grantConsent();
  // Writes the next batch.
  platform::async::Task<void> flush();
  void didChangeAppLifecycleState(platform::device::AppLifecycleState state);

  // Random ids of the diagnostics: `length` characters of a-z and 0-9.
  static QString randomId(int length);

  const EventQueue& queue() const { return queue_; }
  const QString& sessionId() const { return sessionId_; }
  bool isExcluded() const { return excluded_; }
  const QString& lastScreenKey() const { return lastScreen_; }

 private:
  bool trackingActive() const;
  void recordEvent(const QString& name, const std::optional<QString>& key,
                   const std::optional<std::variant<qint64, double>>& value);
  void scheduleSave();
  void scheduleFlushSoon();
  void saveNow();
  void onUser(const std::optional<platform::auth::User>& user);
  platform::async::Task<void> runFlush();
  platform::docdb::Map batchData(const InflightBatch& batch) const;
  QString makeBatchId() const;

  DataBackend& backend_;
  Settings settings_;
  platform::async::Scheduler& scheduler_;
  platform::device::PreferencesStore* preferences_ = nullptr;
  EventQueue queue_;
  QString sessionId_;
  bool flushing_ = false;
  bool excluded_ = false;
  bool initialised_ = false;
  QString uid_;
  QString lastScreen_;
  std::optional<QDateTime> foregroundAt_;
  std::optional<QDateTime> backgroundAt_;
  std::optional<qint64> pendingReady_;
  // Who was signed in when the start-up time was measured (empty: nobody); it is recorded for that
  // user, or for the first one to sign in when nobody was.
  QString pendingReadyUid_;
  platform::async::ScopedTimer saveTimer_;
  platform::async::ScopedTimer flushSoonTimer_;
  platform::async::ScopedTimer periodicTimer_;
  platform::async::ScopedTimer firstFlushTimer_;
  platform::async::Subscription authSubscription_;
  platform::async::Subscription lifecycleSubscription_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
