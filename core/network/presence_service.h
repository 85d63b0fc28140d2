// Keeps the signed-in user's online flag and last-seen time in `users/{uid}` up to date: online
// at sign-in and on resume, a 45-second heartbeat while resumed, offline when the application is
// paused or the user changes. Presence is best effort: every write swallows its failure.
#pragma once

#include <QString>

#include <optional>

#include "core/data/data_backend.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/device/app_lifecycle.h"

namespace dorv::core {

class PresenceService {
 public:
  static constexpr std::chrono::milliseconds kHeartbeat{45000};

  static PresenceService& instance();
  explicit PresenceService(DataBackend& backend,
                           platform::async::Scheduler& scheduler = platform::async::defaultScheduler());
  ~PresenceService();

  // First call only (until stop): follows the sign-in state and handles the user signed in now.
  platform::async::Task<void> start();
  // Stops the heartbeat and the sign-in subscription and marks the last user offline (which
  // writes only while that user is still signed in).
  platform::async::Task<void> stop();
  platform::async::Task<void> onLifecycleStateChanged(platform::device::AppLifecycleState state);

  bool isStarted() const { return started_; }
  bool heartbeatRunning() const { return heartbeat_.isSet(); }
  // The lifecycle state it was last told of.
  std::optional<platform::device::AppLifecycleState> lastLifecycleState() const { return lastLifecycleState_; }

 private:
  platform::async::Task<void> handleAuthState(std::optional<QString> uid);
  platform::async::Task<void> mark(QString uid, bool online);
  void ensureHeartbeat();

  DataBackend& backend_;
  platform::async::Scheduler& scheduler_;
  platform::async::Subscription authSubscription_;
  platform::async::ScopedTimer heartbeat_;
  std::optional<QString> lastUid_;
  std::optional<platform::device::AppLifecycleState> lastLifecycleState_;
  bool started_ = false;
  bool firstAuthEvent_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
