#include "platform/auth/auth_client.h"

#include "platform/async/scheduler.h"
#include "platform/auth/session_store.h"
#include "platform/backend/accounts/account_service.h"

#include <vector>

namespace dorv::platform::auth {

namespace accounts = backend::accounts;
using async::Sink;
using async::Stream;
using OptionalUser = std::optional<User>;

namespace {

std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

User toUser(const accounts::Account& a) {
  User u;
  u.uid = a.uid;
  u.email = nonEmpty(a.email);
  u.emailVerified = a.emailVerified;
  u.displayName = nonEmpty(a.displayName);
  u.photoUrl = nonEmpty(a.photoUrl);
  for (const auto& p : a.providers)
    u.providerData.append({p.providerId, p.providerUid, p.email, p.displayName, p.photoUrl});
  if (a.createdAtMs > 0) u.metadata.creationTime = QDateTime::fromMSecsSinceEpoch(a.createdAtMs, Qt::UTC);
  if (a.lastSignInAtMs > 0) u.metadata.lastSignInTime = QDateTime::fromMSecsSinceEpoch(a.lastSignInAtMs, Qt::UTC);
  return u;
}

[[noreturn]] void notSupported() {
  throw AuthException(QStringLiteral("operation-not-supported-in-this-environment"),
                      QStringLiteral("This sign-in method is not offered on this platform."));
}

[[noreturn]] void noUser() {
  throw AuthException(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
}

}  // namespace

struct AuthClient::State {
  // The account service is asked for when a call first needs it, not when the client is made.
  std::function<accounts::AccountService&()> openService;
  accounts::AccountService& service() const { return openService(); }
  SessionStore store;
  std::optional<StoredSession> session;
  OptionalUser user;
  bool networkAvailable = true;
  std::vector<Sink<OptionalUser>> userSinks;
  std::vector<Sink<OptionalUser>> stateSinks;

  State(std::function<accounts::AccountService&()> s, const QString& file) : openService(std::move(s)), store(file) {}

  qint64 now() const { return async::defaultScheduler().now().toMSecsSinceEpoch(); }

  // One call of the account service; its refusals become AuthExceptions with the same code.
  // `credential` travels with the errors that offer linking it later.
  template <typename F>
  auto call(F f, const std::optional<AuthCredential>& credential = std::nullopt) -> decltype(f()) {
    if (!networkAvailable)
      throw AuthException(QStringLiteral("network-request-failed"), QStringLiteral("The backend cannot be reached."));
    try {
      return f();
    } catch (const accounts::AccountError& e) {
      const bool offersLink = e.code() == QLatin1String("account-exists-with-different-credential") ||
                              e.code() == QLatin1String("credential-already-in-use");
      throw AuthException(e.code(), QString::fromStdString(e.what()), nonEmpty(e.email()),
                          offersLink ? credential : std::nullopt);
    } catch (const std::exception& e) {
      // The service's own failure (its store), not a refusal.
      throw AuthException(QStringLiteral("internal-error"), QString::fromStdString(e.what()));
    }
  }

  static void deliver(std::vector<Sink<OptionalUser>>& sinks, const OptionalUser& value) {
    std::erase_if(sinks, [](const Sink<OptionalUser>& s) { return !s.isActive(); });
    const auto snapshot = sinks;
    for (const auto& s : snapshot) s.add(value);
  }

  // Makes `next` the session (none = signed out), stores it and tells the listeners.
  void setSession(std::optional<StoredSession> next) {
    const QString oldUid = user ? user->uid : QString();
    session = std::move(next);
    user = session ? OptionalUser(session->user) : std::nullopt;
    if (session) store.save(*session);
    else store.clear();
    deliver(userSinks, user);
    if ((user ? user->uid : QString()) != oldUid) deliver(stateSinks, user);
  }

  void adopt(const accounts::SignInResult& r) {
    setSession(StoredSession{toUser(r.account), r.tokens.idToken, r.tokens.refreshToken, r.tokens.expiresAtMs});
  }

  // Refusals that mean the stored session is dead: the user is signed out, as the service would.
  void signOutOn(const AuthException& e) {
    static const QStringList kFatal{"user-not-found", "user-disabled", "user-token-expired", "invalid-refresh-token",
                                    "invalid-user-token"};
    if (kFatal.contains(e.code())) setSession(std::nullopt);
  }

  // A valid ID token of the current session, refreshed when needed.
  QString freshIdToken(bool force) {
    if (!session) noUser();
    if (!force && session->expiresAtMs - now() > kRefreshMarginMs) return session->idToken;
    try {
      const accounts::TokenPair pair = call([&] { return service().refresh(session->refreshToken); });
      StoredSession next = *session;
      next.idToken = pair.idToken;
      next.refreshToken = pair.refreshToken;
      next.expiresAtMs = pair.expiresAtMs;
      setSession(next);
      return pair.idToken;
    } catch (const AuthException& e) {
      signOutOn(e);
      throw;
    }
  }

  // Runs an operation that needs the signed-in user's token.
  template <typename F>
  auto withUser(F f, const std::optional<AuthCredential>& credential = std::nullopt) -> decltype(f(QString())) {
    const QString token = freshIdToken(false);
    try {
      return call([&] { return f(token); }, credential);
    } catch (const AuthException& e) {
      signOutOn(e);
      throw;
    }
  }

  void setUser(const accounts::Account& account) {
    if (!session) return;
    StoredSession next = *session;
    next.user = toUser(account);
    setSession(next);
  }

  static Stream<OptionalUser> streamOf(const std::shared_ptr<State>& self, std::vector<Sink<OptionalUser>> State::*sinks) {
    std::weak_ptr<State> weak = self;
    return Stream<OptionalUser>::createBroadcast([weak, sinks](Sink<OptionalUser> sink) -> Stream<OptionalUser>::Cleanup {
      auto state = weak.lock();
      if (!state) {
        sink.close();
        return {};
      }
      sink.add(state->user);
      ((*state).*sinks).push_back(sink);
      return [weak, sinks, sink] {
        if (auto s = weak.lock())
          std::erase_if((*s).*sinks, [&](const Sink<OptionalUser>& other) { return other.sameAs(sink); });
      };
    });
  }
};

AuthClient::AuthClient(accounts::AccountService& service, const QString& sessionFile)
    : AuthClient(std::function<accounts::AccountService&()>([&service]() -> accounts::AccountService& { return service; }),
                 sessionFile) {}

AuthClient::AuthClient(std::function<accounts::AccountService&()> service, const QString& sessionFile)
    : state_(std::make_shared<State>(std::move(service), sessionFile)) {
  state_->session = state_->store.load();
  if (state_->session) state_->user = state_->session->user;
}

AuthClient::~AuthClient() {
  for (auto* sinks : {&state_->userSinks, &state_->stateSinks})
    for (const auto& s : std::vector<Sink<OptionalUser>>(*sinks)) s.close();
}

const std::optional<User>& AuthClient::currentUser() const { return state_->user; }

Stream<OptionalUser> AuthClient::userChanges() const { return State::streamOf(state_, &State::userSinks); }
Stream<OptionalUser> AuthClient::authStateChanges() const { return State::streamOf(state_, &State::stateSinks); }

void AuthClient::setNetworkAvailable(bool available) { state_->networkAvailable = available; }

async::Task<UserCredential> AuthClient::signInWithCredential(AuthCredential credential) {
  auto state = state_;
  const auto result = state->call(
      [&] { return state->service().signInWithIdp(credential.providerId, credential.idToken); }, credential);
  state->adopt(result);
  co_return UserCredential{state->user, credential, result.isNewUser};
}

async::Task<UserCredential> AuthClient::signInWithProvider(AuthProvider) {
  notSupported();
  co_return UserCredential{};
}

async::Task<UserCredential> AuthClient::linkWithCredential(AuthCredential credential) {
  auto state = state_;
  const auto result = state->withUser(
      [&](const QString& token) { return state->service().linkWithIdp(token, credential.providerId, credential.idToken); },
      credential);
  state->adopt(result);
  co_return UserCredential{state->user, credential, false};
}

async::Task<UserCredential> AuthClient::linkWithProvider(AuthProvider) {
  if (!state_->user) noUser();
  notSupported();
  co_return UserCredential{};
}

async::Task<UserCredential> AuthClient::reauthenticateWithCredential(AuthCredential credential) {
  auto state = state_;
  const auto result = state->withUser(
      [&](const QString& token) {
        return state->service().reauthenticateWithIdp(token, credential.providerId, credential.idToken);
      },
      credential);
  state->adopt(result);
  co_return UserCredential{state->user, credential, false};
}

async::Task<User> AuthClient::unlink(QString providerId) {
  auto state = state_;
  const auto account = state->withUser([&](const QString& token) { return state->service().unlinkProvider(token, providerId); });
  state->setUser(account);
  co_return *state->user;
}

async::Task<void> AuthClient::reload() {
  auto state = state_;
  const auto account = state->withUser([&](const QString& token) { return state->service().lookup(token); });
  state->setUser(account);
  co_return;
}

async::Task<void> AuthClient::updateDisplayName(std::optional<QString> displayName) {
  auto state = state_;
  const auto account = state->withUser([&](const QString& token) {
    return state->service().updateProfile(token, displayName.value_or(QString()), std::nullopt);
  });
  state->setUser(account);
  co_return;
}

async::Task<void> AuthClient::updatePhotoUrl(std::optional<QString> photoUrl) {
  auto state = state_;
  const auto account = state->withUser([&](const QString& token) {
    return state->service().updateProfile(token, std::nullopt, photoUrl.value_or(QString()));
  });
  state->setUser(account);
  co_return;
}

async::Task<void> AuthClient::deleteUser() {
  auto state = state_;
  state->withUser([&](const QString& token) {
    state->service().deleteAccount(token);
    return 0;
  });
  state->setSession(std::nullopt);
  co_return;
}

async::Task<void> AuthClient::signOut() {
  state_->setSession(std::nullopt);
  co_return;
}

async::Task<void> AuthClient::revokeTokenWithAuthorizationCode(QString) {
  notSupported();
  co_return;
}

async::Task<std::optional<QString>> AuthClient::getIdToken(bool forceRefresh) {
  if (!state_->session) co_return std::nullopt;
  co_return state_->freshIdToken(forceRefresh);
}

}  // namespace dorv::platform::auth
