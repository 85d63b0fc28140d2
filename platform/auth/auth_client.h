// The authentication client: the signed-in user, its streams and every account operation, talking
// to an account backend (the embedded backend's account service, or a backend server's). The session (user and tokens)
// survives restarts in a private file; ID tokens last an hour and are refreshed here before they run out.
//
//   AuthClient auth(accounts, dataDir + "/auth/session.json");
//   auto sub = auth.userChanges().listen([](const std::optional<User>& u) { ... });
//   UserCredential c = co_await auth.signInWithCredential(GoogleAuthProvider::credential(idToken));
//   std::optional<QString> token = co_await auth.getIdToken();   // the database's token source
#pragma once

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/auth/auth_exception.h"
#include "platform/auth/user.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::platform::backend::accounts {
class AccountBackend;
class AccountService;
}  // namespace dorv::platform::backend::accounts

namespace dorv::platform::auth {

class AuthClient {
 public:
  // An ID token with less than this left is refreshed before it is handed out.
  static constexpr qint64 kRefreshMarginMs = 5 * 60 * 1000;

  AuthClient(backend::accounts::AccountService& service, const QString& sessionFile);
  // The service is asked for on the first call that needs it (a sign-in, a token refresh), so
  // that a client with no session opens no account store.
  AuthClient(std::function<backend::accounts::AccountService&()> service, const QString& sessionFile);
  // Over any account backend: the embedded service's, or a backend server's over the network.
  AuthClient(std::shared_ptr<backend::accounts::AccountBackend> backend, const QString& sessionFile);
  ~AuthClient();
  AuthClient(const AuthClient&) = delete;
  AuthClient& operator=(const AuthClient&) = delete;

  const std::optional<User>& currentUser() const;

  // Every change of the user: sign-in, sign-out, token refresh and profile change. Each listener
  // first gets the current user. Broadcast.
  async::Stream<std::optional<User>> userChanges() const;
  // Only sign-in and sign-out (a change of the signed-in uid). Each listener first gets the
  // current user. Broadcast.
  async::Stream<std::optional<User>> authStateChanges() const;

  async::Task<UserCredential> signInWithCredential(AuthCredential credential);
  // Provider flows run by the client itself (Apple) are not offered on this platform:
  // "operation-not-supported-in-this-environment".
  async::Task<UserCredential> signInWithProvider(AuthProvider provider);
  async::Task<UserCredential> linkWithCredential(AuthCredential credential);
  async::Task<UserCredential> linkWithProvider(AuthProvider provider);
  async::Task<UserCredential> reauthenticateWithCredential(AuthCredential credential);
  async::Task<User> unlink(QString providerId);
  async::Task<void> reload();
  async::Task<void> updateDisplayName(std::optional<QString> displayName);
  async::Task<void> updatePhotoUrl(std::optional<QString> photoUrl);
  async::Task<void> deleteUser();
  async::Task<void> signOut();
  // Revoking an Apple token: not offered on this platform.
  async::Task<void> revokeTokenWithAuthorizationCode(QString authorizationCode);

  // The current user's ID token, refreshed when it is about to expire or when asked; none while
  // signed out.
  async::Task<std::optional<QString>> getIdToken(bool forceRefresh = false);

  // Simulates a cut connection to the backend: every call then fails with
  // "network-request-failed" (the embedded backend itself is always reachable).
  void setNetworkAvailable(bool available);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace dorv::platform::auth
