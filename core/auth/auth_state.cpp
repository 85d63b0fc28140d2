/*
 * Carries sign-in changes from the auth client into provider state. follow() turns each client
 * value into a setUser() call, whose signal makes the notifier recompute its state from the
 * session, as build() does for the first value.
 */
#include "core/auth/auth_state.h"

#include <QPointer>

#include "platform/auth/auth_client.h"

namespace dorv::core {

namespace {
// Becomes null when the session is destroyed, and source() then falls back to the process-wide
// one.
QPointer<AuthSession> gSource;

platform::state::AsyncValue<std::optional<AppUser>> valueOf(const AuthSession& session) {
  if (!session.isResolved()) return platform::state::AsyncValue<std::optional<AppUser>>::loading();
  return platform::state::AsyncValue<std::optional<AppUser>>::data(session.currentUser());
}
}  // namespace

AuthSession& AuthSession::instance() {
  static AuthSession session;
  return session;
}

void AuthSession::setUser(std::optional<AppUser> user) {
  resolved_ = true;
  user_ = std::move(user);
  emit userChanged();
}

void AuthSession::follow(platform::auth::AuthClient& client) {
  // Nothing is emitted here, so a notifier already built keeps its state until the next setUser().
  resolved_ = false;
  subscription_ = client.authStateChanges().listen([this](const std::optional<platform::auth::User>& user) {
    if (!user) return setUser(std::nullopt);
    setUser(AppUser{user->uid, user->displayName.value_or(QString())});
  });
}

void AuthStateNotifier::setSource(AuthSession* session) { gSource = session; }

AuthSession& AuthStateNotifier::source() { return gSource ? *gSource : AuthSession::instance(); }

platform::state::AsyncValue<std::optional<AppUser>> AuthStateNotifier::build(platform::state::Ref& ref) {
  AuthSession* session = &source();
  auto connection = std::make_shared<QMetaObject::Connection>(
      QObject::connect(session, &AuthSession::userChanged, [this, session] { setState(valueOf(*session)); }));
  // The slot captures this notifier, so it must be disconnected before a longer-lived session
  // emits again.
  ref.onDispose([connection] { QObject::disconnect(*connection); });
  return valueOf(*session);
}

const platform::state::NotifierProvider<AuthStateNotifier> authStateProvider;

}  // namespace dorv::core
