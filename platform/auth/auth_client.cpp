/*
 * Keeps one signed-in session in step with its file, the account backend and two lists of
 * listeners. Operations that need the user's token go through withUser, which takes a valid ID
 * token from freshIdToken, runs the backend's task through call and ends the session on a fatal
 * refusal. Results come back through adopt (new tokens and profile) or setUser (profile only).
 * Both end in setSession, the one place after construction where session and user change. Methods
 * that await copy state_ first, so the shared State outlives the client while an answer is
 * pending.
 */
#include "platform/auth/auth_client.h"

#include "platform/async/scheduler.h"
#include "platform/auth/session_store.h"
#include "platform/backend/accounts/account_backend.h"

#include <vector>

namespace dorv::platform::auth {

namespace accounts = backend::accounts;
using async::Sink;
using async::Stream;
using OptionalUser = std::optional<User>;

namespace {

// Accounts carry a missing text as an empty string, while User tells absent from present, so empty
// becomes none here.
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
  // A time of zero or less counts as unknown and stays unset; converted, 0 would read as 1 January
  // 1970.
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

// Shared by the client and its running coroutines. The streams hold it only weakly, so a listener
// does not keep it alive.
struct AuthClient::State {
  std::shared_ptr<accounts::AccountBackend> backend;
  SessionStore store;
  std::optional<StoredSession> session;
  // Always the user of `session`, or none without one. Change the two together, through
  // setSession.
  OptionalUser user;
  bool networkAvailable = true;
  // Told on every setSession, while stateSinks hears only of a changed uid.
  std::vector<Sink<OptionalUser>> userSinks;
  std::vector<Sink<OptionalUser>> stateSinks;

  State(std::shared_ptr<accounts::AccountBackend> b, const QString& file) : backend(std::move(b)), store(file) {}

  // Read from the scheduler's clock, so token expiry is judged by the same clock that drives the
  // timers.
  qint64 now() const { return async::defaultScheduler().now().toMSecsSinceEpoch(); }

  // Called before an operation is handed to the backend, so a simulated outage leaves no half-done
  // call behind.
  void ensureReachable() const {
    if (!networkAvailable)
      throw AuthException(QStringLiteral("network-request-failed"), QStringLiteral("The backend cannot be reached."));
  }

  // Awaits one operation of the account backend; its refusals become AuthExceptions with the same
  // code. `credential` travels with the errors that offer linking it later. (Tasks are named
  // before they are awaited: GCC 12 mishandles temporaries in a co_await expression.)
  template <typename T>
  static async::Task<T> call(async::Task<T> operation, std::optional<AuthCredential> credential = std::nullopt) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await operation;
        co_return;
      } else {
        T value = co_await operation;
        co_return value;
      }
    } catch (const accounts::AccountError& e) {
      // Only these two refusals carry the credential on, because the caller can link it after
      // signing in the other way. Other codes drop it.
      const bool offersLink = e.code() == QLatin1String("account-exists-with-different-credential") ||
                              e.code() == QLatin1String("credential-already-in-use");
      throw AuthException(e.code(), QString::fromStdString(e.what()), nonEmpty(e.email()),
                          offersLink ? credential : std::nullopt);
    } catch (const AuthException&) {
      // AuthException is itself a std::exception: without this clause the next one would replace
      // its code with "internal-error".
      throw;
    } catch (const std::exception& e) {
      // The service's own failure (its store), not a refusal.
      throw AuthException(QStringLiteral("internal-error"), QString::fromStdString(e.what()));
    }
  }

  static void deliver(std::vector<Sink<OptionalUser>>& sinks, const OptionalUser& value) {
    // Listeners that have gone inactive are dropped here, before the value is sent.
    std::erase_if(sinks, [](const Sink<OptionalUser>& s) { return !s.isActive(); });
    // A listener may subscribe or cancel while it is being told, which changes `sinks`. The loop
    // therefore walks a copy.
    const auto snapshot = sinks;
    for (const auto& s : snapshot) s.add(value);
  }

  // Makes `next` the session (none = signed out), stores it and tells the listeners.
  void setSession(std::optional<StoredSession> next) {
    // Taken before the user is replaced, as the comparison at the end needs the uid from before
    // the change.
    const QString oldUid = user ? user->uid : QString();
    session = std::move(next);
    user = session ? OptionalUser(session->user) : std::nullopt;
    if (session)
      store.save(*session);
    else
      store.clear();
    deliver(userSinks, user);
    // A token refresh for uid "a" compares "a" with "a" and reaches only userSinks. Signing out
    // compares an empty uid with "a" and reaches both lists.
    if ((user ? user->uid : QString()) != oldUid) deliver(stateSinks, user);
  }

  // Replaces the whole session, tokens included, so it suits answers that bring a new token pair.
  // An answer with only an account goes to setUser.
  void adopt(const accounts::SignInResult& r) {
    setSession(StoredSession{toUser(r.account), r.tokens.idToken, r.tokens.refreshToken, r.tokens.expiresAtMs});
  }

  // Refusals that mean the stored session is dead: the user is signed out, as the service would.
  void signOutOn(const AuthException& e) {
    // Codes outside this list, such as "network-request-failed", leave the session as it is, so
    // being offline signs nobody out.
    static const QStringList kFatal{"user-not-found", "user-disabled", "user-token-expired", "invalid-refresh-token",
                                    "invalid-user-token"};
    if (kFatal.contains(e.code())) setSession(std::nullopt);
  }

  // A valid ID token of the current session, refreshed when needed.
  async::Task<QString> freshIdToken(bool force) {
    if (!session) noUser();
    // The margin is 300000 ms. A token with 300001 ms left is returned as it is; one with exactly
    // 300000 ms left is refreshed. This path comes before the network check, so a fresh token is
    // handed out even while offline.
    if (!force && session->expiresAtMs - now() > kRefreshMarginMs) {
      // A copy: GCC 12 moves from a member named in co_return, which would empty the session's.
      QString current = session->idToken;
      co_return current;
    }
    // Copied before the await: the session may be replaced or cleared while the refresh runs, and
    // the uid is what shows it afterwards.
    const QString uid = session->user.uid;
    const QString refreshToken = session->refreshToken;
    try {
      ensureReachable();
      async::Task<accounts::TokenPair> operation = backend->refresh(refreshToken);
      async::Task<accounts::TokenPair> refreshing = call<accounts::TokenPair>(std::move(operation));
      const accounts::TokenPair pair = co_await refreshing;
      // Signed out or in as someone else while the answer was on its way: the token is not theirs.
      if (!session || session->user.uid != uid) noUser();
      // Starts from the session as it is now, not as it was before the await, so a profile change
      // made meanwhile is kept.
      StoredSession next = *session;
      next.idToken = pair.idToken;
      next.refreshToken = pair.refreshToken;
      next.expiresAtMs = pair.expiresAtMs;
      setSession(next);
      co_return pair.idToken;
    } catch (const AuthException& e) {
      // A refusal of the old user's refresh token must not sign out someone who signed in
      // meanwhile. The "no-current-user" error raised above also passes here, but is not a fatal
      // code.
      if (session && session->user.uid == uid) signOutOn(e);
      throw;
    }
  }

  // Runs an operation that needs the signed-in user's token.
  template <typename T>
  async::Task<T> withUser(std::function<async::Task<T>(QString)> f,
                          std::optional<AuthCredential> credential = std::nullopt) {
    // Awaited outside the try block, since freshIdToken has already handled its own refusals, with
    // a check that the same user is still signed in.
    async::Task<QString> fresh = freshIdToken(false);
    const QString token = co_await fresh;
    try {
      ensureReachable();
      // `f` only starts the backend's task with the token. Awaiting it is left to `call`, which
      // turns the refusals into AuthExceptions.
      async::Task<T> operation = f(token);
      async::Task<T> running = call<T>(std::move(operation), credential);
      if constexpr (std::is_void_v<T>) {
        co_await running;
        co_return;
      } else {
        T value = co_await running;
        co_return value;
      }
    } catch (const AuthException& e) {
      signOutOn(e);
      throw;
    }
  }

  // Keeps the tokens and replaces only the profile. When the user signed out while the answer was
  // on its way, the session stays empty.
  void setUser(const accounts::Account& account) {
    if (!session) return;
    StoredSession next = *session;
    next.user = toUser(account);
    setSession(next);
  }

  // `sinks` is a member pointer that picks the list to join, so both public streams share this
  // code.
  static Stream<OptionalUser> streamOf(const std::shared_ptr<State>& self,
                                       std::vector<Sink<OptionalUser>> State::*sinks) {
    std::weak_ptr<State> weak = self;
    return Stream<OptionalUser>::createBroadcast(
        [weak, sinks](Sink<OptionalUser> sink) -> Stream<OptionalUser>::Cleanup {
          auto state = weak.lock();
          // The client and its running operations are gone, so nothing can send a value any more
          // and the stream ends at once.
          if (!state) {
            sink.close();
            return {};
          }
          // Sent before the sink joins the list, so the current user is the first value a listener
          // gets, ahead of later changes.
          sink.add(state->user);
          ((*state).*sinks).push_back(sink);
          // Runs when the listener leaves and takes out only its own sink. It does nothing once
          // the state is gone.
          return [weak, sinks, sink] {
            if (auto s = weak.lock())
              std::erase_if((*s).*sinks, [&](const Sink<OptionalUser>& other) { return other.sameAs(sink); });
          };
        });
  }
};

// The service is captured by reference, not copied, so it must outlive the client.
AuthClient::AuthClient(accounts::AccountService& service, const QString& sessionFile)
    : AuthClient(
          std::function<accounts::AccountService&()>([&service]() -> accounts::AccountService& { return service; }),
          sessionFile) {}

AuthClient::AuthClient(std::function<accounts::AccountService&()> service, const QString& sessionFile)
    : AuthClient(std::make_shared<accounts::LocalAccountBackend>(std::move(service)), sessionFile) {}

// The stored session is taken over without asking the backend, so currentUser works at once,
// offline too. A token that has run out meanwhile is refreshed by the first call that needs one.
AuthClient::AuthClient(std::shared_ptr<accounts::AccountBackend> backend, const QString& sessionFile)
    : state_(std::make_shared<State>(std::move(backend), sessionFile)) {
  state_->session = state_->store.load();
  if (state_->session) state_->user = state_->session->user;
}

AuthClient::~AuthClient() {
  // Each list is copied before its sinks are closed, because closing may run the cleanup that
  // erases from the same list.
  for (auto* sinks : {&state_->userSinks, &state_->stateSinks})
    for (const auto& s : std::vector<Sink<OptionalUser>>(*sinks)) s.close();
}

// The reference shows the live value and changes with the next setSession. Copy it to keep a user
// across a co_await.
const std::optional<User>& AuthClient::currentUser() const { return state_->user; }

Stream<OptionalUser> AuthClient::userChanges() const { return State::streamOf(state_, &State::userSinks); }
Stream<OptionalUser> AuthClient::authStateChanges() const { return State::streamOf(state_, &State::stateSinks); }

// Read when an operation starts, so a call already under way still runs to its end.
void AuthClient::setNetworkAvailable(bool available) { state_->networkAvailable = available; }

// Needs no token and so uses `call` directly instead of withUser. A refused sign-in leaves an
// existing session untouched, because adopt runs only after success.
async::Task<UserCredential> AuthClient::signInWithCredential(AuthCredential credential) {
  auto state = state_;
  state->ensureReachable();
  async::Task<accounts::SignInResult> operation =
      state->backend->signInWithIdp(credential.providerId, credential.idToken);
  async::Task<accounts::SignInResult> running = State::call<accounts::SignInResult>(std::move(operation), credential);
  const accounts::SignInResult result = co_await running;
  state->adopt(result);
  co_return UserCredential{state->user, credential, result.isNewUser};
}

// The co_return is never reached, but it makes this a coroutine, so the error reaches the awaiting
// caller through the task.
async::Task<UserCredential> AuthClient::signInWithProvider(AuthProvider) {
  notSupported();
  co_return UserCredential{};
}

async::Task<UserCredential> AuthClient::linkWithCredential(AuthCredential credential) {
  auto state = state_;
  std::function<async::Task<accounts::SignInResult>(QString)> op = [state, credential](QString token) {
    return state->backend->linkWithIdp(token, credential.providerId, credential.idToken);
  };
  // The credential goes along so that a refusal with "credential-already-in-use" can hand it back
  // to the caller.
  async::Task<accounts::SignInResult> running = state->withUser<accounts::SignInResult>(std::move(op), credential);
  const accounts::SignInResult result = co_await running;
  state->adopt(result);
  co_return UserCredential{state->user, credential, false};
}

async::Task<UserCredential> AuthClient::linkWithProvider(AuthProvider) {
  // Checked first, so a signed-out caller gets "no-current-user" rather than the platform's
  // refusal.
  if (!state_->user) noUser();
  notSupported();
  co_return UserCredential{};
}

// The answer brings new tokens, so the session is replaced as after a sign-in. With an unchanged
// uid, authStateChanges stays silent.
async::Task<UserCredential> AuthClient::reauthenticateWithCredential(AuthCredential credential) {
  auto state = state_;
  std::function<async::Task<accounts::SignInResult>(QString)> op = [state, credential](QString token) {
    return state->backend->reauthenticateWithIdp(token, credential.providerId, credential.idToken);
  };
  async::Task<accounts::SignInResult> running = state->withUser<accounts::SignInResult>(std::move(op), credential);
  const accounts::SignInResult result = co_await running;
  state->adopt(result);
  co_return UserCredential{state->user, credential, false};
}

// The backend answers with the account alone, so setUser updates the profile and the tokens stay.
async::Task<User> AuthClient::unlink(QString providerId) {
  auto state = state_;
  std::function<async::Task<accounts::Account>(QString)> op = [state, providerId](QString token) {
    return state->backend->unlinkProvider(token, providerId);
  };
  async::Task<accounts::Account> running = state->withUser<accounts::Account>(std::move(op));
  const accounts::Account account = co_await running;
  state->setUser(account);
  User user = *state->user;  // a copy: GCC 12 moves from what co_return names
  co_return user;
}

async::Task<void> AuthClient::reload() {
  auto state = state_;
  std::function<async::Task<accounts::Account>(QString)> op = [state](QString token) {
    return state->backend->lookup(token);
  };
  async::Task<accounts::Account> running = state->withUser<accounts::Account>(std::move(op));
  const accounts::Account account = co_await running;
  state->setUser(account);
  co_return;
}

// No name is sent as an empty text, which toUser reads back as none. The nullopt beside it stands
// in the photo's place, as this call carries no photo; updatePhotoUrl does the reverse.
async::Task<void> AuthClient::updateDisplayName(std::optional<QString> displayName) {
  auto state = state_;
  std::function<async::Task<accounts::Account>(QString)> op = [state, displayName](QString token) {
    return state->backend->updateProfile(token, displayName.value_or(QString()), std::nullopt);
  };
  async::Task<accounts::Account> running = state->withUser<accounts::Account>(std::move(op));
  const accounts::Account account = co_await running;
  state->setUser(account);
  co_return;
}

async::Task<void> AuthClient::updatePhotoUrl(std::optional<QString> photoUrl) {
  auto state = state_;
  std::function<async::Task<accounts::Account>(QString)> op = [state, photoUrl](QString token) {
    return state->backend->updateProfile(token, std::nullopt, photoUrl.value_or(QString()));
  };
  async::Task<accounts::Account> running = state->withUser<accounts::Account>(std::move(op));
  const accounts::Account account = co_await running;
  state->setUser(account);
  co_return;
}

async::Task<void> AuthClient::deleteUser() {
  auto state = state_;
  std::function<async::Task<void>(QString)> op = [state](QString token) {
    return state->backend->deleteAccount(token);
  };
  async::Task<void> running = state->withUser<void>(std::move(op));
  co_await running;
  // Reached only after the backend has deleted the account. A failure throws above, and the
  // session then ends only on one of the fatal codes.
  state->setSession(std::nullopt);
  co_return;
}

// Purely local: no backend call is made, so it works offline and while signed out.
async::Task<void> AuthClient::signOut() {
  state_->setSession(std::nullopt);
  co_return;
}

async::Task<void> AuthClient::revokeTokenWithAuthorizationCode(QString) {
  notSupported();
  co_return;
}

async::Task<std::optional<QString>> AuthClient::getIdToken(bool forceRefresh) {
  // Signed out beforehand gives none, but a sign-out during the refresh raises "no-current-user"
  // from freshIdToken.
  if (!state_->session) co_return std::nullopt;
  auto state = state_;
  async::Task<QString> fresh = state->freshIdToken(forceRefresh);
  std::optional<QString> token = co_await fresh;
  co_return token;
}

}  // namespace dorv::platform::auth
