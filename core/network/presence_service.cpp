#include "core/network/presence_service.h"

#include "core/data/following_scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"

namespace dorv::core {

using platform::async::Task;
using platform::device::AppLifecycleState;

PresenceService& PresenceService::instance() {
  static PresenceService* service = new PresenceService(DataBackend::process(), followingDefaultScheduler());
  return *service;
}

PresenceService::PresenceService(DataBackend& backend, platform::async::Scheduler& scheduler)
    : backend_(backend), scheduler_(scheduler) {}

PresenceService::~PresenceService() { lifetime_.end(); }

Task<void> PresenceService::start() {
  if (started_) co_return;
  started_ = true;
  const std::shared_ptr<AuthSource> auth = backend_.auth;
  if (!auth) co_return;
  // The stream replays the current user to each listener; that first event is the handling of
  // "the user signed in now", which start() awaits below instead.
  firstAuthEvent_ = true;
  authSubscription_ = auth->authStateChanges().listen(
      [this, alive = lifetime_.token()](const std::optional<platform::auth::User>& user) {
        if (!alive) return;
        if (firstAuthEvent_) {
          firstAuthEvent_ = false;
          return;
        }
        // A named argument: GCC 12 mishandles temporaries passed straight into a coroutine.
        std::optional<QString> uid;
        if (user) uid = user->uid;
        platform::async::detach(handleAuthState(uid));
      },
      [](std::exception_ptr) {});
  firstAuthEvent_ = false;
  const std::optional<platform::auth::User> now = auth->currentUser();
  std::optional<QString> uid;
  if (now) uid = now->uid;
  co_await handleAuthState(uid);
}

Task<void> PresenceService::stop() {
  heartbeat_.cancel();
  authSubscription_.cancel();
  started_ = false;
  const std::optional<QString> last = std::exchange(lastUid_, std::nullopt);
  if (last) co_await mark(*last, false);
}

Task<void> PresenceService::onLifecycleStateChanged(AppLifecycleState state) {
  lastLifecycleState_ = state;
  if (!lastUid_) co_return;
  const QString uid = *lastUid_;
  switch (state) {
    case AppLifecycleState::resumed:
      ensureHeartbeat();
      co_await mark(uid, true);
      break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
      heartbeat_.cancel();
      co_await mark(uid, false);
      break;
    case AppLifecycleState::hidden:
      break;
  }
}

Task<void> PresenceService::handleAuthState(std::optional<QString> uid) {
  if (lastUid_ && lastUid_ != uid) {
    const QString previous = *lastUid_;
    co_await mark(previous, false);
  }
  lastUid_ = uid;
  heartbeat_.cancel();
  if (uid) {
    co_await mark(*uid, true);
    ensureHeartbeat();
  }
}

void PresenceService::ensureHeartbeat() {
  if (!lastUid_ || heartbeat_.isSet()) return;
  heartbeat_ = platform::async::ScopedTimer(scheduler_, scheduler_.every(kHeartbeat, [this] {
    // Not awaited: a slow write may overlap the next tick; each is the same idempotent update.
    if (lastUid_) platform::async::detach(mark(*lastUid_, true));
  }));
}

Task<void> PresenceService::mark(QString uid, bool online) {
  const std::shared_ptr<AuthSource> auth = backend_.auth;
  const std::shared_ptr<DocumentWriter> documents = backend_.documents;
  if (!auth || !documents) co_return;
  const std::optional<platform::auth::User> user = auth->currentUser();
  // After a sign-out nobody may write the old user's document any more.
  if (!user || user->uid != uid) co_return;
  platform::docdb::Map fields;
  fields.insert(QStringLiteral("isOnline"), online);
  fields.insert(QStringLiteral("lastSeenAt"), platform::docdb::Value::serverTimestamp());
  try {
    co_await documents->update(QStringLiteral("users/") + uid, fields);
  } catch (...) {
    // Best effort, "not-found" of a user without a document included.
  }
}

}  // namespace dorv::core
