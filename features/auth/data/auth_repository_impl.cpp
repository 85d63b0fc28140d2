/*
 * Signs users in and out, links and re-proves their providers, and keeps their documents in the
 * database up to date. signIn obtains a Google credential or runs the Apple provider flow, links a
 * pending credential if there is one, and then has ensureUserDocument write the user document and,
 * through ensureCounters, the counters. Cancellation is an ordinary result of signIn and link,
 * while other errors of their provider steps are mapped to failures and rethrown. The clients, the
 * clock and the diagnostics hooks come from the AuthEnvironment the repository is built with.
 */
#include "features/auth/data/auth_repository_impl.h"

#include <QSysInfo>

#include "features/auth/data/auth_error_mapping.h"
#include "platform/async/scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"

namespace dorv::auth {

using platform::async::Task;
using platform::auth::AuthClient;
using platform::auth::AuthCredential;
using platform::auth::AuthException;
using platform::auth::User;
using platform::auth::UserCredential;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::ValueType;

QString AuthEnvironment::defaultAppleRelayDomain() {
  const QString fromEnvironment = qEnvironmentVariable("DORV_APPLE_RELAY_DOMAIN");
  return fromEnvironment.isEmpty() ? QStringLiteral("privaterelay.appleid.com") : fromEnvironment;
}

QString AuthEnvironment::defaultAppPlatform() {
#ifdef _WIN32
  return QStringLiteral("windows");
#else
  // On other systems the kernel's name in lower case is used, such as "linux".
  return QSysInfo::productType() == QLatin1String("windows") ? QStringLiteral("windows")
                                                             : QSysInfo::kernelType().toLower();
#endif
}

namespace {

platform::auth::AuthProvider appleProvider() {
  return {QString::fromLatin1(platform::auth::kAppleProviderId), {QStringLiteral("email"), QStringLiteral("name")}};
}

AppUser appUserOf(const User& user, const QString& appleRelayDomain) {
  AppUser u;
  u.uid = user.uid;
  u.email = user.email.value_or(QString());
  u.displayName = bestDisplayName(user, appleRelayDomain);
  u.photoUrl = user.photoUrl;
  // An account without a known creation time gets the epoch, a fixed value, so that repeated
  // mappings of the same user stay equal for distinct() in authStateChanges.
  u.createdAt = user.metadata.creationTime.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
  return u;
}

// A value of another type, null included, counts as blank too.
bool isBlankText(const Value& v) { return v.type() != ValueType::String || v.toString().trimmed().isEmpty(); }

}  // namespace

AuthRepositoryImpl::AuthRepositoryImpl(AuthEnvironment environment) : env_(std::move(environment)) {
  // ensureUserDocument calls now() without a check, so the clock must be set here.
  if (!env_.now) env_.now = [] { return platform::async::defaultScheduler().now(); };
}

AppUser AuthRepositoryImpl::toAppUser(const User& user) const { return appUserOf(user, env_.appleRelayDomain); }

platform::async::Stream<std::optional<AppUser>> AuthRepositoryImpl::authStateChanges() {
  // Copied for the lambda, so that the mapping does not reach back into the repository while the
  // stream lives.
  const QString domain = env_.appleRelayDomain;
  // The user-change stream also fires after a reload (a new linked method, a new name); a token
  // refresh maps to an equal user and is dropped.
  return env_.auth->userChanges()
      .map([domain](const std::optional<User>& user) -> std::optional<AppUser> {
        if (!user) return std::nullopt;
        return appUserOf(*user, domain);
      })
      .distinct();
}

Task<std::optional<AuthCredential>> AuthRepositoryImpl::googleCredential() {
  if (!env_.googleCredential) throw AuthProviderUnavailableFailure(QStringLiteral("Google sign-in is not available."));
  Task<std::optional<AuthCredential>> obtaining = env_.googleCredential();
  std::optional<AuthCredential> credential = co_await obtaining;
  co_return credential;
}

// Answers none when the user cancelled or the backend gave no user. Errors of the provider step
// are rethrown as mapped failures; errors of the document step are not reported.
Task<std::optional<AppUser>> AuthRepositoryImpl::signIn(AuthProviderKind kind,
                                                        std::optional<AuthCredential> pendingCredential) {
  if (env_.noteSignInAttempt) env_.noteSignInAttempt();
  AuthClient& auth = *env_.auth;

  std::optional<UserCredential> signedIn;
  std::exception_ptr failure;
  try {
    if (kind == AuthProviderKind::apple) {
      Task<UserCredential> signing = auth.signInWithProvider(appleProvider());
      signedIn = co_await signing;
    } else {
      Task<std::optional<AuthCredential>> obtaining = googleCredential();
      const std::optional<AuthCredential> credential = co_await obtaining;
      // No credential means the user cancelled the Google step, so the backend is not asked at
      // all.
      if (!credential) co_return std::nullopt;
      Task<UserCredential> signing = auth.signInWithCredential(*credential);
      signedIn = co_await signing;
    }
  } catch (const AuthException& e) {
    if (isCancelCode(e.code())) co_return std::nullopt;
    failure = mapBackendError(e, kind);
  } catch (...) {
    failure = mapOtherError(std::current_exception());
  }
  // The handlers above only store the failure. Raising it here keeps a failed sign-in from
  // reaching the linking and the document below.
  if (failure) std::rethrow_exception(failure);
  if (!signedIn || !signedIn->user) co_return std::nullopt;

  // Linking acts on the signed-in account, so it has to follow the sign-in.
  if (pendingCredential) {
    // The sign-in stands without the link when the backend refuses it.
    try {
      Task<UserCredential> linking = auth.linkWithCredential(*pendingCredential);
      co_await linking;
    } catch (const AuthException&) {
    }
  }

  // The client's current user is preferred because linking may have changed it since signedIn was
  // filled. It is copied, as the client may replace its user while the steps below are awaited.
  const User user = auth.currentUser() ? *auth.currentUser() : *signedIn->user;
  try {
    Task<void> ensuring = ensureUserDocument(user);
    co_await ensuring;
  } catch (...) {
    // The document is brought up to date at a later sign-in.
  }
  if (env_.track) env_.track(QStringLiteral("sign_in"), {{QStringLiteral("key"), nameOf(kind)}});
  co_return toAppUser(auth.currentUser() ? *auth.currentUser() : *signedIn->user);
}

// Answers false when the user cancelled and true once the provider is linked and the account
// reloaded.
Task<bool> AuthRepositoryImpl::link(AuthProviderKind kind) {
  AuthClient& auth = *env_.auth;
  if (!auth.currentUser()) throw AuthUnknownFailure(QStringLiteral("Not signed in"));
  std::exception_ptr failure;
  try {
    if (kind == AuthProviderKind::apple) {
      Task<UserCredential> linking = auth.linkWithProvider(appleProvider());
      co_await linking;
    } else {
      Task<std::optional<AuthCredential>> obtaining = googleCredential();
      const std::optional<AuthCredential> credential = co_await obtaining;
      if (!credential) co_return false;
      Task<UserCredential> linking = auth.linkWithCredential(*credential);
      co_await linking;
    }
    // The reload brings the new method into the current user, which linkedProviders reads and
    // authStateChanges reports.
    Task<void> reloading = auth.reload();
    co_await reloading;
  } catch (const AuthException& e) {
    if (isCancelCode(e.code())) co_return false;
    failure = mapBackendError(e, kind);
  } catch (...) {
    failure = mapOtherError(std::current_exception());
  }
  if (failure) std::rethrow_exception(failure);
  co_return true;
}

QSet<AuthProviderKind> AuthRepositoryImpl::linkedProviders() const {
  QSet<AuthProviderKind> kinds;
  const std::optional<User>& user = env_.auth->currentUser();
  if (!user) return kinds;
  // Provider ids that match no AuthProviderKind are left out.
  for (const platform::auth::UserInfo& info : user->providerData)
    if (const auto kind = authProviderKindFromId(info.providerId)) kinds.insert(*kind);
  return kinds;
}

Task<std::optional<QString>> AuthRepositoryImpl::reauthenticate() {
  AuthClient& auth = *env_.auth;
  if (!auth.currentUser()) throw AuthUnknownFailure(QStringLiteral("Not signed in"));
  // Used only to choose the kind for the error mapping: with Apple linked, an account-exists error
  // names Google as the existing provider.
  const bool appleLinked = linkedProviders().contains(AuthProviderKind::apple);
  std::exception_ptr failure;
  try {
    // Always Google on this platform, also for an account that has Apple linked.
    Task<std::optional<AuthCredential>> obtaining = googleCredential();
    const std::optional<AuthCredential> credential = co_await obtaining;
    // Cancelling is a failure here, unlike in signIn and link, because the caller must not go on
    // without fresh proof of identity.
    if (!credential) throw AuthUnknownFailure(QStringLiteral("Re-authentication cancelled"));
    Task<UserCredential> proving = auth.reauthenticateWithCredential(*credential);
    co_await proving;
  } catch (const AuthException& e) {
    failure = mapBackendError(e, appleLinked ? AuthProviderKind::apple : AuthProviderKind::google);
  }
  if (failure) std::rethrow_exception(failure);
  co_return std::nullopt;
}

Task<void> AuthRepositoryImpl::revokeAppleToken(QString authorizationCode) {
  // A refused revocation is swallowed, so the caller cannot tell it from a successful one.
  try {
    Task<void> revoking = env_.auth->revokeTokenWithAuthorizationCode(authorizationCode);
    co_await revoking;
  } catch (...) {
  }
}

Task<void> AuthRepositoryImpl::signOut() {
  // The marking is awaited first, so it has finished before the session ends.
  if (env_.markSignedOut) {
    Task<void> marking = env_.markSignedOut();
    co_await marking;
  }
  Task<void> signingOut = env_.auth->signOut();
  co_await signingOut;
}

// --- the user document and the counters -------------------------------------------------------

Task<void> AuthRepositoryImpl::ensureUserDocument(User user) {
  // Reading env_.db may open the database here, on its first use.
  platform::docdb::Database& db = *env_.db;
  const platform::docdb::DocumentReference ref = db.doc(QStringLiteral("users/") + user.uid);
  std::optional<platform::docdb::DocumentSnapshot> snapshot;
  // The server is asked first because a cached answer may be out of date: a document wrongly taken
  // as absent would go through the new-document branch and have its stored name and creation time
  // overwritten.
  try {
    Task<platform::docdb::DocumentSnapshot> reading = ref.get(platform::docdb::Source::Server);
    snapshot = co_await reading;
  } catch (...) {
  }
  if (!snapshot) {
    // The ordinary read may answer from the local cache.
    Task<platform::docdb::DocumentSnapshot> reading = ref.get();
    // If this read fails as well, the exception ends the method before anything is written, and
    // signIn carries on without it.
    snapshot = co_await reading;
  }

  const QString best = bestDisplayName(user, env_.appleRelayDomain);
  const QString email = user.email.value_or(QString());
  const Value createdAt(Timestamp::fromDateTime(user.metadata.creationTime.value_or(env_.now())));
  // These three fields are written at each sign-in; the branches below add only what the stored
  // document needs.
  Map data{{QStringLiteral("lastLoginAt"), Value::serverTimestamp()},
           {QStringLiteral("appVersion"), env_.appVersion},
           {QStringLiteral("appPlatform"), env_.appPlatform}};
  const Map stored = snapshot->data();
  // A document that exists but holds no fields is filled like a new one.
  if (!snapshot->exists() || stored.isEmpty()) {
    data.insert(QStringLiteral("uid"), user.uid);
    data.insert(QStringLiteral("email"), email);
    data.insert(QStringLiteral("displayName"), best);
    data.insert(QStringLiteral("photoUrl"), user.photoUrl ? Value(*user.photoUrl) : Value(nullptr));
    data.insert(QStringLiteral("createdAt"), createdAt);
  } else {
    // An account without an e-mail keeps the stored address instead of blanking it.
    if (!email.isEmpty() && stored.value(QStringLiteral("email")) != Value(email))
      data.insert(QStringLiteral("email"), email);
    if (stored.value(QStringLiteral("uid")).isNull()) data.insert(QStringLiteral("uid"), user.uid);
    if (stored.value(QStringLiteral("createdAt")).isNull()) data.insert(QStringLiteral("createdAt"), createdAt);
    const Value name = stored.value(QStringLiteral("displayName"));
    // A stored "Vezad" is only the fallback of bestDisplayName, so it gives way to a real name:
    // with "ana.k" as best it is replaced, while a stored "Ana" stays. If best is "Vezad" too,
    // nothing is written.
    const bool nameMissing = isBlankText(name) || name.toString() == QLatin1String("Vezad");
    if (nameMissing && best != QLatin1String("Vezad")) data.insert(QStringLiteral("displayName"), best);
    // A stored photo is kept even when the provider now has another one.
    if (isBlankText(stored.value(QStringLiteral("photoUrl"))) && user.photoUrl && !user.photoUrl->isEmpty())
      data.insert(QStringLiteral("photoUrl"), *user.photoUrl);
  }
  // Merging leaves stored fields that are not in data as they are; a plain set would remove them.
  Task<void> writing = ref.set(data, platform::docdb::SetOptions::mergeAll());
  co_await writing;
  Task<void> counting = ensureCounters(user.uid);
  co_await counting;
}

Task<void> AuthRepositoryImpl::ensureCounters(QString uid) {
  const platform::docdb::DocumentReference ref = env_.db->doc(QStringLiteral("userCounters/") + uid);
  Task<platform::docdb::DocumentSnapshot> reading = ref.get();
  const platform::docdb::DocumentSnapshot snapshot = co_await reading;
  // Existing counters must stay untouched, since writing again would put the counts back to 0 and
  // restart both periods.
  if (snapshot.exists()) co_return;
  // Both periods start at the server's time, so a wrong device clock does not shift them.
  Task<void> writing = ref.set({{QStringLiteral("wallsCount"), 0},
                                {QStringLiteral("wallsWeekStart"), Value::serverTimestamp()},
                                {QStringLiteral("routesCount"), 0},
                                {QStringLiteral("routesDayStart"), Value::serverTimestamp()}});
  co_await writing;
}

}  // namespace dorv::auth
