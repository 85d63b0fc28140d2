/*
 * Keeps accounts, their provider links and local relay identities in SQLite or a shared PostgreSQL
 * database, and issues and checks the signed tokens that stand for them. A sign-in first turns an
 * identity token into an IdpIdentity, using up its nonce, then finds or creates the account in a
 * transaction, and signs new tokens after the commit. Operations on an existing session start from
 * its ID token, checked against the account's current standing. Database work goes through
 * withDatabase, which may run it again, while caches of accepted signatures and standings spare
 * repeated work.
 */
#include "platform/backend/accounts/account_service.h"

#include "platform/backend/accounts/jwt.h"
#include "platform/backend/accounts/random_text.h"
#include "platform/backend/accounts/signing_key.h"
#include "platform/backend/accounts/sqlite_file.h"
#include "platform/backend/store/sql_engine.h"
#include "platform/async/scheduler.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace dorv::platform::backend::accounts {

namespace {

// The same SQL on SQLite and on PostgreSQL. (Files made before e-mails were matched with lower()
// keep their older, unused index.)
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL DEFAULT '',
  email_verified BIGINT NOT NULL DEFAULT 0,
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  created_ms BIGINT NOT NULL,
  last_sign_in_ms BIGINT NOT NULL DEFAULT 0,
  disabled BIGINT NOT NULL DEFAULT 0,
  valid_since_s BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS accounts_email_lower ON accounts(lower(email));
CREATE TABLE IF NOT EXISTS provider_links (
  provider_id TEXT NOT NULL,
  provider_uid TEXT NOT NULL,
  uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  email TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  linked_ms BIGINT NOT NULL,
  PRIMARY KEY (provider_id, provider_uid)
);
CREATE INDEX IF NOT EXISTS provider_links_uid ON provider_links(uid);
CREATE TABLE IF NOT EXISTS relay_identities (
  subject TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  created_ms BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS used_nonces (
  nonce TEXT PRIMARY KEY,
  expires_ms BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS oidc_nonces (
  nonce TEXT PRIMARY KEY,
  expires_ms BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS provider_keys (
  issuer TEXT PRIMARY KEY,
  jwks TEXT NOT NULL,
  fetched_ms BIGINT NOT NULL
);
)sql";

// In a shared database the signing key is a row, so that every server process signs with it (a
// file of the folder holds it otherwise).
constexpr char kSharedSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS signing_key (
  id BIGINT PRIMARY KEY,
  pem TEXT NOT NULL
);
)sql";

// Counts the first run too: work that meets a conflict 20 times is given up by withDatabase.
constexpr int kMaxDatabaseAttempts = 20;

constexpr int kMaxNameLength = 100;
constexpr int kMaxUrlLength = 2048;
// The state ends up both as a key in used_nonces and as a claim of the relay token, so its size is
// bounded before either use.
constexpr int kMaxStateLength = 256;

// Being noreturn, a call to it ends the path: callers dereference an optional right after the
// check that refuses its empty case.
[[noreturn]] void refuse(const char* code, const QString& message, const QString& email = {}) {
  throw AccountError(QString::fromLatin1(code), message, email);
}

// Format characters count as well as control characters, since they are invisible and can change
// how text reads; U+202E, which reverses the writing direction, is one.
bool hasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return true;
  return false;
}

// simplified() runs before the check, so a tab or line break between words becomes a single space
// and is accepted, while other control characters are refused. A name of blanks alone becomes
// empty and is refused. Length is counted in UTF-16 units.
QString cleanName(const QString& name) {
  const QString trimmed = name.simplified();
  if (trimmed.isEmpty() || trimmed.size() > kMaxNameLength || hasControlCharacters(trimmed))
    refuse("invalid-argument", QStringLiteral("The name must have 1 to 100 printable characters."));
  return trimmed;
}

}  // namespace

bool isPlausibleEmail(const QString& email) {
  static const QRegularExpression kPattern(
      QStringLiteral(R"(^[^\s@<>"'()\[\]\\,;:]+@[^\s@<>"'()\[\]\\,;:]+\.[^\s@<>"'()\[\]\\,;:.]+$)"));
  return email.size() <= 254 && !hasControlCharacters(email) && kPattern.match(email).hasMatch();
}

// Runs work under the database lock and repeats it from the start when the engine reports a
// conflict with SqlRetry. Work must therefore be repeatable: it resets whatever it sets outside
// itself, and does nothing that cannot be done twice. Other exceptions, refusals among them, pass
// straight to the caller.
template <typename Work>
auto AccountService::withDatabase(Work&& work) const {
  const std::lock_guard lock(dbMutex_);
  // A nested call joins the outer one without a retry loop of its own, so a SqlRetry travels up to
  // the outermost call, which repeats the whole work and not just its last part. The same thread
  // locks the mutex again here, so it must be a recursive one.
  if (dbDepth_ > 0) return work();
  for (int attempt = 1;; ++attempt) {
    ++dbDepth_;
    try {
      // A void result cannot be held in a variable while the depth is lowered, hence the two
      // branches.
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        --dbDepth_;
        return;
      } else {
        auto result = work();
        --dbDepth_;
        return result;
      }
    } catch (const SqlRetry& retry) {
      // The depth goes back before the next attempt; left raised, later calls would take
      // themselves for nested ones and lose their retries.
      --dbDepth_;
      // Another process's transaction met this one: nothing of it was applied; it runs again.
      if (attempt >= kMaxDatabaseAttempts)
        throw std::runtime_error("the accounts' database kept meeting concurrent changes");
      // Some conflicts bring schema work along; it runs between two attempts, with the lock still
      // held but outside the failed work.
      if (retry.schemaWork) retry.schemaWork();
    } catch (...) {
      --dbDepth_;
      throw;
    }
  }
}

// Chooses the storage: without a store address, a SQLite file and a key file in the folder; with
// one, a PostgreSQL database, and keyFile_ stays empty, which tells signingKey() to look for the
// key in the database. The clock can be replaced through the options.
AccountService::AccountService(const QString& folder, Options options) : options_(std::move(options)) {
  if (!options_.nowMs) options_.nowMs = [] { return async::defaultScheduler().now().toMSecsSinceEpoch(); };
  if (!options_.store.isEmpty()) {
    if (!isPostgresLocation(options_.store)) throw std::runtime_error("the accounts' store is not a database address");
    db_ = openSqlEngine(options_.store);
  } else {
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the accounts folder");
    keyFile_ = QDir(folder).filePath("signing_key.pem");
    db_ = sqlEngineOf(openSqliteFile(QDir(folder).filePath("accounts.sqlite")));
  }
  // One schema change: a new file costs one disk sync, not one per table; processes sharing a
  // database make the tables once.
  withDatabase([this] {
    db_->changeSchema([] {},
                      [this] {
                        // The statements all say IF NOT EXISTS, so running them on a database that
                        // already has the tables changes nothing.
                        db_->exec(QString::fromLatin1(kSchema));
                        if (db_->shared()) db_->exec(QString::fromLatin1(kSharedSchema));
                      });
  });
}

// Loads or creates the key on first use. A throw inside call_once leaves it undone, so the next
// call tries again. The database lock is taken inside the once, so do not call this from within
// withDatabase: a thread holding that lock could wait for one that is itself waiting for the lock.
const SigningKey& AccountService::signingKey() const {
  std::call_once(keyOnce_, [this] {
    if (!keyFile_.isEmpty()) {
      key_ = std::make_unique<SigningKey>(SigningKey::loadOrCreate(keyFile_));
      return;
    }
    // The first process to need a key stores one; every other reads that one.
    const QByteArray pem = withDatabase([this] {
      auto stored = [this] {
        auto q = db_->query(QStringLiteral("SELECT pem FROM signing_key WHERE id = 1"), {});
        return q->step() ? q->text(0).toLatin1() : QByteArray();
      };
      QByteArray found = stored();
      if (found.isEmpty()) {
        db_->run(QStringLiteral("INSERT INTO signing_key(id, pem) VALUES (1, ?) ON CONFLICT DO NOTHING"),
                 {QString::fromLatin1(SigningKey::newPem())});
        // The row is read back instead of using the PEM just made: if another process inserted
        // first, DO NOTHING kept its row, and that is the key all of them must sign with.
        found = stored();
      }
      return found;
    });
    if (pem.isEmpty()) throw std::runtime_error("the signing key cannot be stored");
    key_ = std::make_unique<SigningKey>(SigningKey::fromPem(pem));
  });
  return *key_;
}

AccountService::~AccountService() = default;

// The suffix sets relay tokens apart from ID and refresh tokens, whose audience is the bare
// project id: "demo" gives "demo.relay".
QString AccountService::relayAudience() const { return options_.projectId + QStringLiteral(".relay"); }
QString AccountService::relayIssuer() { return QStringLiteral("https://relay.dorv.embedded"); }
QString AccountService::idTokenIssuer() const {
  return QStringLiteral("https://securetoken.dorv.embedded/") + options_.projectId;
}

// --- loading --------------------------------------------------------------------------------

Account AccountService::loadAccount(const QString& uid) const {
  // For callers that need the account to exist; thrown inside a transaction, the refusal leaves
  // before the commit.
  auto account = accountByUid(uid);
  if (!account) refuse("user-not-found", QStringLiteral("There is no account with this id."));
  return *account;
}

// Reads the account row and then its links as one piece of work, joining the caller's transaction
// when there is one. An unknown uid gives an empty result, not an error.
std::optional<Account> AccountService::accountByUid(const QString& uid) const {
  return withDatabase([&]() -> std::optional<Account> {
    auto q = db_->query(QStringLiteral("SELECT email, email_verified, display_name, photo_url, created_ms, "
                                       "last_sign_in_ms, disabled FROM accounts WHERE uid = ?"),
                        {uid});
    if (!q->step()) return std::nullopt;
    Account a;
    a.uid = uid;
    a.email = q->text(0);
    a.emailVerified = q->int64(1) != 0;
    a.displayName = q->text(2);
    a.photoUrl = q->text(3);
    a.createdAtMs = q->int64(4);
    a.lastSignInAtMs = q->int64(5);
    a.disabled = q->int64(6) != 0;
    // The oldest link comes first, and links made in the same millisecond are ordered by provider
    // id, so the list has a stable order.
    auto links = db_->query(QStringLiteral("SELECT provider_id, provider_uid, email, display_name, photo_url "
                                           "FROM provider_links WHERE uid = ? ORDER BY linked_ms, provider_id"),
                            {uid});
    while (links->step())
      a.providers.append({links->text(0), links->text(1), links->text(2), links->text(3), links->text(4)});
    return a;
  });
}

QList<Account> AccountService::allAccounts() const {
  return withDatabase([&] {
    QStringList uids;
    auto q = db_->query(QStringLiteral("SELECT uid FROM accounts ORDER BY uid"), {});
    while (q->step()) uids.append(q->text(0));
    QList<Account> out;
    // No transaction spans the two steps, so an account that another process deletes after the ids
    // were read is simply left out.
    for (const QString& uid : uids)
      if (auto account = accountByUid(uid)) out.append(*account);
    return out;
  });
}

// The pair is the primary key of provider_links, so an identity belongs to at most one account.
std::optional<QString> AccountService::uidOfLink(const QString& providerId, const QString& providerUid) const {
  return withDatabase([&]() -> std::optional<QString> {
    auto q = db_->query(QStringLiteral("SELECT uid FROM provider_links WHERE provider_id = ? AND provider_uid = ?"),
                        {providerId, providerUid});
    if (!q->step()) return std::nullopt;
    return q->text(0);
  });
}

// --- token checks -----------------------------------------------------------------------------

std::optional<OidcProvider> AccountService::provider(const QString& providerId) const {
  for (const OidcProvider& p : options_.providers)
    if (p.providerId == providerId) return p;
  return std::nullopt;
}

void AccountService::issueOidcNonce(const QString& nonce, qint64 expiresMs) {
  withDatabase([&] {
    // Nonces that were never answered are swept out here. The strict comparison matches the >= in
    // verifyProviderToken: a nonce that expires at 5000 is still good at 5000 and is removed from
    // 5001 on.
    db_->run(QStringLiteral("DELETE FROM oidc_nonces WHERE expires_ms < ?"), {nowMs()});
    db_->run(QStringLiteral("INSERT INTO oidc_nonces(nonce, expires_ms) VALUES (?, ?) ON CONFLICT DO NOTHING"),
             {nonce, expiresMs});
  });
}

// Gives the stored key set with the time it was fetched, in milliseconds, or nothing when the
// issuer has none yet. Stored text that is not a JSON object would read as an empty object.
std::optional<std::pair<QJsonObject, qint64>> AccountService::providerKeys(const QString& issuer) const {
  return withDatabase([&]() -> std::optional<std::pair<QJsonObject, qint64>> {
    auto q = db_->query(QStringLiteral("SELECT jwks, fetched_ms FROM provider_keys WHERE issuer = ?"), {issuer});
    if (!q->step()) return std::nullopt;
    return std::pair{QJsonDocument::fromJson(q->text(0).toUtf8()).object(), q->int64(1)};
  });
}

// Each issuer has one row: storing again replaces the whole key set and renews the fetch time,
// even when the keys are the same.
void AccountService::storeProviderKeys(const QString& issuer, const QJsonObject& jwks) {
  const QString text = QString::fromUtf8(QJsonDocument(jwks).toJson(QJsonDocument::Compact));
  withDatabase([&] {
    db_->run(
        QStringLiteral("INSERT INTO provider_keys(issuer, jwks, fetched_ms) VALUES (?, ?, ?) "
                       "ON CONFLICT (issuer) DO UPDATE SET jwks = excluded.jwks, fetched_ms = excluded.fetched_ms"),
        {issuer, text, nowMs()});
  });
}

// The token's signature and claims are checked before its nonce is touched, so a token that fails
// them uses up no sign-in attempt.
AccountService::IdpIdentity AccountService::verifyProviderToken(const OidcProvider& provider, const QString& idpToken) {
  const auto keys = providerKeys(provider.issuer);
  if (!keys) refuse("invalid-credential", QStringLiteral("The identity provider's keys are not known yet."));
  const OidcClaims claims = verifyOidcIdToken(idpToken, provider, keys->first, nowMs() / 1000);
  // The nonce is one this backend's relay page asked the provider for, and it is used up here:
  // each token signs in once, on whichever process of a shared store it reaches.
  const bool fresh = withDatabase([&] {
    // The deletion is both the test and the use. When the same token arrives twice at once, one
    // statement removes the row and the other finds none, so just one of them passes; a separate
    // SELECT would leave a gap between them.
    return db_->run(QStringLiteral("DELETE FROM oidc_nonces WHERE nonce = ? AND expires_ms >= ?"),
                    {claims.nonce, nowMs()}) > 0;
  });
  if (!fresh)
    refuse("invalid-credential",
           QStringLiteral("The identity token was used before or belongs to no sign-in attempt of this backend."));
  // The subject is joined with the issuer, as in "issuer|123", because a subject is unique only
  // within its issuer.
  IdpIdentity identity;
  // The account is the provider's subject at its issuer, never an e-mail.
  identity.subject = claims.issuer + QLatin1Char('|') + claims.subject;
  // An overlong e-mail is dropped instead of failing the sign-in, and the next line then makes it
  // unverified, so an empty address is never marked verified.
  identity.email = claims.email.size() <= 254 ? claims.email : QString();
  identity.emailVerified = claims.emailVerified && !identity.email.isEmpty();
  identity.name = claims.name.simplified().left(kMaxNameLength);
  identity.ofProvider = true;
  return identity;
}

// Turns an identity token into the identity it proves, either through a configured provider or
// through the local relay. Success uses the token up, so callers call it once, and outside work
// that withDatabase may repeat.
AccountService::IdpIdentity AccountService::verifyIdpToken(const QString& providerId, const QString& idpToken) {
  if (providerId == QLatin1String(kAppleProviderId))
    refuse("operation-not-allowed", QStringLiteral("Apple sign-in is not offered by this backend."));
  if (providerId != QLatin1String(kGoogleProviderId))
    refuse("invalid-provider-id", QStringLiteral("Unknown identity provider."));
  // With a provider for the method only its tokens sign in; the relay's local identities do not.
  if (const auto configured = provider(providerId)) return verifyProviderToken(*configured, idpToken);
  const auto claims = decodeVerifiedJwt(idpToken, signingKey());
  if (!claims)
    refuse("invalid-credential", QStringLiteral("The identity token is malformed or its signature is wrong."));
  const qint64 now = nowMs() / 1000;
  // Relay, ID and refresh tokens are all signed with the same key, so a good signature does not
  // tell them apart; type, audience and issuer do.
  if (claims->value("typ").toString() != QLatin1String("relay") || claims->value("aud").toString() != relayAudience() ||
      claims->value("iss").toString() != relayIssuer())
    refuse("invalid-credential", QStringLiteral("The identity token is not meant for this backend."));
  const qint64 exp = claims->value("exp").toInteger();
  if (exp <= now) refuse("invalid-credential", QStringLiteral("The identity token has expired."));
  // Allows 60 seconds of clock difference: at 1000, a token issued at 1060 passes and one issued
  // at 1061 is refused.
  if (claims->value("iat").toInteger() > now + 60)
    refuse("invalid-credential", QStringLiteral("The identity token was issued in the future."));
  const QString nonce = claims->value("jti").toString();
  // The nonce is remembered for 60 seconds beyond the token's expiry, so it cannot be swept while
  // the token still works. With exp 1000 the token is refused from second 1000 on, and its row
  // stays until 1060. The "jti:" prefix keeps it apart from the "state:" entries of the same
  // table.
  if (nonce.isEmpty()) refuse("invalid-credential", QStringLiteral("The identity token has no nonce."));
  // Each identity token signs in once: a token caught from a redirect cannot be used again.
  if (!useNonce(QStringLiteral("jti:") + nonce, (exp + 60) * 1000))
    refuse("invalid-credential", QStringLiteral("The identity token has already been used."));
  // Just the subject is taken from the token; name and e-mail come from the stored identity, which
  // must still exist.
  const auto identity = relayIdentity(claims->value("sub").toString());
  if (!identity) refuse("invalid-credential", QStringLiteral("The identity no longer exists."));
  return IdpIdentity{identity->subject, identity->name, identity->email, false, false};
}

// Returns the claims of a token whose signature is right, remembering them under the token's full
// text. It checks neither type nor expiry, so callers must. The lock is not held during the
// signature check; two threads with the same new token may both do it, with the same result.
std::optional<QJsonObject> AccountService::signedClaims(const QString& token) const {
  {
    const std::lock_guard lock(signedMutex_);
    if (const auto it = signed_.constFind(token); it != signed_.constEnd()) return *it;
  }
  // Counts the checks really made, failed ones included; answers from the cache do not add to it.
  ++signatureChecks_;
  std::optional<QJsonObject> claims = decodeVerifiedJwt(token, signingKey());
  // Only what the key accepted is kept; the claims' times and the account's standing are checked
  // on every use. The tokens of a few sessions at a time: a bound keeps old ones from piling up.
  if (claims) {
    const std::lock_guard lock(signedMutex_);
    // The cache is emptied as a whole, not entry by entry: with 256 tokens held, the next new one
    // clears them and is then the only one. Dropped tokens just have their signature checked
    // again.
    if (signed_.size() >= 256) signed_.clear();
    signed_.insert(token, *claims);
  }
  return claims;
}

// Judges the token alone, without looking at the account: a deleted or disabled user's token still
// passes until it expires. Use verifyAccountToken where the account's state matters.
VerifiedIdToken AccountService::verifyIdToken(const QString& idToken) const {
  const auto claims = signedClaims(idToken);
  if (!claims) refuse("invalid-user-token", QStringLiteral("The ID token is malformed or its signature is wrong."));
  if (claims->value("typ").toString() != QLatin1String("id") || claims->value("aud").toString() != options_.projectId ||
      claims->value("iss").toString() != idTokenIssuer())
    refuse("invalid-user-token", QStringLiteral("The ID token is not meant for this backend."));
  if (claims->value("exp").toInteger() <= nowMs() / 1000)
    refuse("user-token-expired", QStringLiteral("The ID token has expired."));
  VerifiedIdToken out;
  out.uid = claims->value("sub").toString();
  out.authTimeS = claims->value("auth_time").toInteger();
  out.signInProvider = claims->value("firebase").toObject().value("sign_in_provider").toString();
  if (out.uid.isEmpty()) refuse("invalid-user-token", QStringLiteral("The ID token names no user."));
  return out;
}

// The check that operations on a signed-in account begin with. It adds to the token's own validity
// that the account exists, is enabled and has not had its sessions revoked.
VerifiedIdToken AccountService::verifyAccountToken(const QString& idToken) const {
  const VerifiedIdToken token = verifyIdToken(idToken);
  const Standing standing = standingOf(token.uid);
  if (!standing.exists) refuse("user-not-found", QStringLiteral("The account no longer exists."));
  if (standing.disabled) refuse("user-disabled", QStringLiteral("The account has been disabled."));
  // Both times are in seconds, and the limit itself is accepted: with sessions valid since 1000, a
  // sign-in at 999 is refused and one at 1000 is not.
  if (token.authTimeS < standing.validSinceS) refuse("user-token-expired", QStringLiteral("The session was revoked."));
  return token;
}

// Answers from memory when it can, since the standing is asked for on each account check. The
// cache is filled only when this process has the database to itself.
AccountService::Standing AccountService::standingOf(const QString& uid) const {
  {
    const std::lock_guard lock(standingMutex_);
    if (const auto it = standings_.constFind(uid); it != standings_.constEnd()) return *it;
  }
  const Standing standing = withDatabase([&] {
    auto q = db_->query(QStringLiteral("SELECT disabled, valid_since_s FROM accounts WHERE uid = ?"), {uid});
    return q->step() ? Standing{true, q->int64(0) != 0, q->int64(1)} : Standing{};
  });
  // Another process sharing the database may change the account at any time: nothing is kept.
  if (db_->shared()) return standing;
  // The absence of an account is remembered too, so code that creates an account must call
  // forgetStanding just like code that changes or deletes one.
  const std::lock_guard lock(standingMutex_);
  standings_.insert(uid, standing);
  return standing;
}

// Call it after the change is in the database; called earlier, a concurrent standingOf could read
// the old row and cache it again.
void AccountService::forgetStanding(const QString& uid) const {
  const std::lock_guard lock(standingMutex_);
  standings_.remove(uid);
}

// --- issuing ----------------------------------------------------------------------------------

SignInResult AccountService::issue(const QString& uid, const QString& provider, bool isNewUser,
                                   std::optional<qint64> authTimeS) {
  // Signs a new ID token and refresh token for the account as it is stored now. Callers commit
  // their changes first, so that the claims and the returned account show them.
  SignInResult result;
  result.account = loadAccount(uid);
  result.isNewUser = isNewUser;
  const qint64 now = nowMs() / 1000;
  // A real sign-in counts from now; refresh() passes the original time instead, which
  // deleteAccount and the revocation check rely on.
  const qint64 authTime = authTimeS.value_or(now);
  QJsonArray providers;
  for (const auto& p : result.account.providers) providers.append(p.providerId);
  QJsonObject id{{"typ", "id"},
                 {"iss", idTokenIssuer()},
                 {"aud", options_.projectId},
                 {"sub", uid},
                 {"user_id", uid},
                 {"iat", now},
                 {"exp", now + kIdTokenLifetimeS},
                 {"auth_time", authTime},
                 {"email", result.account.email},
                 {"email_verified", result.account.emailVerified},
                 {"firebase", QJsonObject{{"sign_in_provider", provider}, {"providers", providers}}}};
  if (!result.account.displayName.isEmpty()) id.insert("name", result.account.displayName);
  result.tokens.idToken = encodeJwt(id, signingKey());
  result.tokens.expiresAtMs = (now + kIdTokenLifetimeS) * 1000;
  // The refresh token has no expiry claim. What ends it is the account's standing, which refresh()
  // checks against auth_time. The provider is carried along so that refreshed ID tokens can still
  // name it.
  const QJsonObject refresh{{"typ", "refresh"},      {"aud", options_.projectId}, {"sub", uid},       {"iat", now},
                            {"auth_time", authTime}, {"provider", provider},      {"jti", newNonce()}};
  result.tokens.refreshToken = encodeJwt(refresh, signingKey());
  return result;
}

void AccountService::touchSignIn(const QString& uid) {
  withDatabase([&] {
    db_->run(QStringLiteral("UPDATE accounts SET last_sign_in_ms = ? WHERE uid = ?"), {nowMs(), uid});
  });
}

// Records a one-time value and tells whether this was its first use. A repeat meets the primary
// key, inserts no row and gives false, which also holds between processes sharing the database.
bool AccountService::useNonce(const QString& nonce, qint64 expiresMs) {
  return withDatabase([&] {
    db_->run(QStringLiteral("DELETE FROM used_nonces WHERE expires_ms < ?"), {nowMs()});
    return db_->run(QStringLiteral("INSERT INTO used_nonces(nonce, expires_ms) VALUES (?, ?) ON CONFLICT DO NOTHING"),
                    {nonce, expiresMs}) > 0;
  });
}

// Has no conflict clause, so a pair that is already linked fails on the primary key; callers look
// for it with uidOfLink first, in the same transaction.
void AccountService::addLink(const QString& uid, const QString& providerId, const RelayIdentity& identity) {
  withDatabase([&] {
    db_->run(QStringLiteral("INSERT INTO provider_links(provider_id, provider_uid, uid, email, display_name, "
                            "photo_url, linked_ms) VALUES (?, ?, ?, ?, ?, '', ?)"),
             {providerId, identity.subject, uid, identity.email, identity.name, nowMs()});
  });
}

// Signs in the account linked to the identity, or creates one when there is none. The token is
// verified before the repeatable work, and its nonce stays used even if the sign-in is refused
// afterwards.
SignInResult AccountService::signInWithIdp(const QString& providerId, const QString& idpToken) {
  const IdpIdentity identity = verifyIdpToken(providerId, idpToken);
  bool isNew = false;
  QString uid;
  withDatabase([&] {
    SqlTransaction tx(*db_);
    // Reset on each run: an earlier attempt may have gone down the creating branch before its
    // conflict, while this one may find the account already linked.
    isNew = false;
    if (const auto linked = uidOfLink(providerId, identity.subject)) {
      uid = *linked;
      const Account account = loadAccount(uid);
      if (account.disabled) refuse("user-disabled", QStringLiteral("The account has been disabled."));
      // The provider's profile is refreshed on every sign-in, as the provider may have changed it.
      db_->run(QStringLiteral(
                   "UPDATE provider_links SET email = ?, display_name = ? WHERE provider_id = ? AND provider_uid = ?"),
               {identity.email, identity.name, providerId, identity.subject});
    } else {
      // A provider's e-mail counts only when it says it verified it, and then only against
      // accounts whose e-mail was verified too: an unverified one proves nothing either way.
      const bool checkEmail = identity.ofProvider ? identity.emailVerified : !identity.email.isEmpty();
      // For a relay identity, an e-mail held by any account, verified or not, stops the creation.
      // For a provider's identity with an unverified e-mail the search is skipped and a separate
      // account is made.
      if (checkEmail) {
        auto existing = db_->query(
            identity.ofProvider
                ? QStringLiteral(
                      "SELECT uid FROM accounts WHERE lower(email) = lower(?) AND email_verified = 1 LIMIT 1")
                : QStringLiteral("SELECT uid FROM accounts WHERE lower(email) = lower(?) LIMIT 1"),
            {identity.email});
        if (existing->step())
          refuse("account-exists-with-different-credential",
                 QStringLiteral("An account already exists with the same e-mail but another sign-in method."),
                 identity.email);
      }
      // The identity is not attached to an account with the same e-mail by itself; joining two
      // sign-in methods takes linkWithIdp from a signed-in session.
      uid = newUid();
      isNew = true;
      // The relay lets anyone type any e-mail, so it is never marked verified; a provider's is
      // when the provider says so.
      db_->run(QStringLiteral("INSERT INTO accounts(uid, email, email_verified, display_name, created_ms, "
                              "valid_since_s) VALUES (?, ?, ?, ?, ?, 0)"),
               {uid, identity.email, qint64(identity.emailVerified ? 1 : 0), identity.name, nowMs()});
      addLink(uid, providerId, identity.link());
    }
    touchSignIn(uid);
    tx.commit();
  });
  // After the commit, so that the next check reads the row as it now stands.
  forgetStanding(uid);
  return issue(uid, providerId, isNew);
}

// Adds a second sign-in method to the signed-in account. The session is checked first, so a
// refused session does not use up the identity token.
SignInResult AccountService::linkWithIdp(const QString& idToken, const QString& providerId, const QString& idpToken) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  const IdpIdentity identity = verifyIdpToken(providerId, idpToken);
  withDatabase([&] {
    SqlTransaction tx(*db_);
    // The link's owner decides the error: the same account means the identity is already linked,
    // another account means it is taken, and the identity's e-mail goes with that refusal.
    if (const auto owner = uidOfLink(providerId, identity.subject)) {
      if (*owner == token.uid)
        refuse("provider-already-linked", QStringLiteral("This identity is already linked to the account."));
      refuse("credential-already-in-use", QStringLiteral("This identity already belongs to another account."),
             identity.email);
    }
    const Account account = loadAccount(token.uid);
    // An account holds one identity per provider, so a second one of the same provider is refused
    // even when it is free.
    for (const auto& p : account.providers)
      if (p.providerId == providerId)
        refuse("provider-already-linked", QStringLiteral("The account already has this sign-in method."));
    addLink(token.uid, providerId, identity.link());
    // The new identity only fills gaps: an e-mail or name the account already has is kept. The
    // verified flag is written together with the e-mail, since it speaks of that address.
    if (account.email.isEmpty() && !identity.email.isEmpty())
      db_->run(QStringLiteral("UPDATE accounts SET email = ?, email_verified = ? WHERE uid = ?"),
               {identity.email, qint64(identity.emailVerified ? 1 : 0), token.uid});
    if (account.displayName.isEmpty())
      db_->run(QStringLiteral("UPDATE accounts SET display_name = ? WHERE uid = ?"), {identity.name, token.uid});
    tx.commit();
  });
  // The session keeps the sign-in method it began with, not the one just linked, while the new ID
  // token lists both among its providers.
  SignInResult result = issue(token.uid, token.signInProvider, false);
  return result;
}

SignInResult AccountService::reauthenticateWithIdp(const QString& idToken, const QString& providerId,
                                                   const QString& idpToken) {
  // As in linkWithIdp, the session comes first; the identity must then be one already linked to
  // this very account. An unlinked identity and one of another account get the same refusal.
  const VerifiedIdToken token = verifyAccountToken(idToken);
  const IdpIdentity identity = verifyIdpToken(providerId, idpToken);
  const auto owner = uidOfLink(providerId, identity.subject);
  if (!owner || *owner != token.uid)
    refuse("user-mismatch", QStringLiteral("The credential does not belong to the signed-in account."));
  // No earlier time is passed to issue(), so the new tokens count as a recent login, which
  // deleteAccount asks for.
  touchSignIn(token.uid);
  return issue(token.uid, providerId, false);
}

Account AccountService::unlinkProvider(const QString& idToken, const QString& providerId) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  // The number of rows deleted serves as the test for the link, so no lookup is needed beforehand.
  if (withDatabase([&] {
        return db_->run(QStringLiteral("DELETE FROM provider_links WHERE uid = ? AND provider_id = ?"),
                        {token.uid, providerId});
      }) == 0)
    refuse("no-such-provider", QStringLiteral("The account has no such sign-in method."));
  return loadAccount(token.uid);
}

// Trades a refresh token for a new ID token. The type check matters because an ID token has the
// same audience and signature key, and the standing is checked here since the token itself never
// runs out.
TokenPair AccountService::refresh(const QString& refreshToken) {
  const auto claims = decodeVerifiedJwt(refreshToken, signingKey());
  if (!claims || claims->value("typ").toString() != QLatin1String("refresh") ||
      claims->value("aud").toString() != options_.projectId)
    refuse("invalid-refresh-token", QStringLiteral("The refresh token is not valid."));
  const QString uid = claims->value("sub").toString();
  const Standing standing = standingOf(uid);
  if (!standing.exists) refuse("user-not-found", QStringLiteral("The account no longer exists."));
  if (standing.disabled) refuse("user-disabled", QStringLiteral("The account has been disabled."));
  if (claims->value("auth_time").toInteger() < standing.validSinceS)
    refuse("user-token-expired", QStringLiteral("The session was revoked."));

  // A refreshed ID token keeps the time of the sign-in it descends from: refreshing is not
  // signing in again, so it does not count as a recent login. The refresh token stays the same.
  const SignInResult fresh =
      issue(uid, claims->value("provider").toString(), false, claims->value("auth_time").toInteger());
  // issue() signs a new refresh token as well; it is dropped and the caller's own is handed back.
  return TokenPair{fresh.tokens.idToken, refreshToken, fresh.tokens.expiresAtMs};
}

// The account is read from the database, so it shows the current profile and not the one written
// into the token.
Account AccountService::lookup(const QString& idToken) const { return loadAccount(verifyAccountToken(idToken).uid); }

Account AccountService::updateProfile(const QString& idToken, const std::optional<QString>& displayName,
                                      const std::optional<QString>& photoUrl) {
  // An absent value leaves the field alone, and an empty one clears it. ID tokens issued earlier
  // keep the old name in their claims until the next refresh.
  const VerifiedIdToken token = verifyAccountToken(idToken);
  if (displayName) {
    // Unlike cleanName, this trims only the ends and allows an empty name, so a tab between words
    // is refused here as a control character.
    const QString name = displayName->trimmed();
    if (name.size() > kMaxNameLength || hasControlCharacters(name))
      refuse("invalid-argument", QStringLiteral("The display name is too long or not printable."));
    withDatabase([&] {
      db_->run(QStringLiteral("UPDATE accounts SET display_name = ? WHERE uid = ?"), {name, token.uid});
    });
  }
  if (photoUrl) {
    if (!photoUrl->isEmpty()) {
      // Strict parsing reports malformed addresses as invalid instead of repairing them. Requiring
      // a host as well refuses text such as "https:", which has a scheme but leads nowhere.
      const QUrl url(*photoUrl, QUrl::StrictMode);
      if (photoUrl->size() > kMaxUrlLength || !url.isValid() ||
          (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        refuse("invalid-argument", QStringLiteral("The photo URL must be an http or https address."));
    }
    withDatabase([&] {
      db_->run(QStringLiteral("UPDATE accounts SET photo_url = ? WHERE uid = ?"), {*photoUrl, token.uid});
    });
  }
  return loadAccount(token.uid);
}

void AccountService::deleteAccount(const QString& idToken) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  // Measured from the original sign-in, which refreshing does not move, so a long-lived session
  // must reauthenticate first. An age of exactly kRecentLoginS still passes.
  if (nowMs() / 1000 - token.authTimeS > kRecentLoginS)
    refuse("requires-recent-login", QStringLiteral("Deleting the account needs a recent sign-in."));
  // The links go through the ON DELETE CASCADE of provider_links, which SQLite applies only when
  // foreign keys are enabled on the connection.
  withDatabase([&] { db_->run(QStringLiteral("DELETE FROM accounts WHERE uid = ?"), {token.uid}); });
  forgetStanding(token.uid);
}

void AccountService::setDisabled(const QString& uid, bool disabled) {
  // An UPDATE counts the rows it matches even if the value stays the same, so disabling an already
  // disabled account succeeds and 0 means there is no such account.
  const qint64 changed = withDatabase([&] {
    return db_->run(QStringLiteral("UPDATE accounts SET disabled = ? WHERE uid = ?"), {qint64(disabled ? 1 : 0), uid});
  });
  // Without this, a cached standing would let a disabled account's tokens keep working in this
  // process.
  forgetStanding(uid);
  if (changed == 0) refuse("user-not-found", QStringLiteral("There is no account with this id."));
}

Account AccountService::importAccount(const QString& email, const QString& displayName, const ProviderLink& link) {
  // Chosen outside the repeatable work, so each attempt writes the same id and the lines after the
  // transaction can use it.
  const QString uid = newUid();
  withDatabase([&] {
    SqlTransaction tx(*db_);
    if (uidOfLink(link.providerId, link.providerUid))
      refuse("credential-already-in-use", QStringLiteral("This identity already belongs to an account."));
    // The e-mail is stored as unverified, and the columns not named take their defaults: never
    // signed in, enabled, no sessions revoked.
    db_->run(QStringLiteral(
                 "INSERT INTO accounts(uid, email, email_verified, display_name, created_ms) VALUES (?, ?, 0, ?, ?)"),
             {uid, email, displayName, nowMs()});
    // Written out instead of calling addLink, which always stores an empty photo address; the
    // import keeps the one from the link.
    db_->run(QStringLiteral("INSERT INTO provider_links(provider_id, provider_uid, uid, email, display_name, "
                            "photo_url, linked_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {link.providerId, link.providerUid, uid, link.email, link.displayName, link.photoUrl, nowMs()});
    tx.commit();
  });
  forgetStanding(uid);
  return loadAccount(uid);
}

// --- relay identities -----------------------------------------------------------------------

QList<RelayIdentity> AccountService::relayIdentities() const {
  // Sorted by name without regard to case, with identities of the same name in the order they were
  // created.
  return withDatabase([&] {
    QList<RelayIdentity> out;
    auto q = db_->query(
        QStringLiteral("SELECT subject, name, email FROM relay_identities ORDER BY lower(name), created_ms"), {});
    while (q->step()) out.append({q->text(0), q->text(1), q->text(2)});
    return out;
  });
}

std::optional<RelayIdentity> AccountService::relayIdentity(const QString& subject) const {
  return withDatabase([&]() -> std::optional<RelayIdentity> {
    auto q =
        db_->query(QStringLiteral("SELECT subject, name, email FROM relay_identities WHERE subject = ?"), {subject});
    if (!q->step()) return std::nullopt;
    return RelayIdentity{q->text(0), q->text(1), q->text(2)};
  });
}

RelayIdentity AccountService::createRelayIdentity(const QString& name, const QString& email) {
  const QString cleanEmail = email.trimmed();
  if (!isPlausibleEmail(cleanEmail)) refuse("invalid-argument", QStringLiteral("The e-mail address is not valid."));
  // The subject is 21 random digits and serves as the primary key. cleanName may refuse here,
  // before anything has been stored.
  RelayIdentity identity{randomText(21, QStringLiteral("0123456789")), cleanName(name), cleanEmail};
  withDatabase([&] {
    db_->run(QStringLiteral("INSERT INTO relay_identities(subject, name, email, created_ms) VALUES (?, ?, ?, ?)"),
             {identity.subject, identity.name, identity.email, nowMs()});
  });
  return identity;
}

// Makes the short-lived identity token that verifyIdpToken later accepts once, for a relay
// identity picked by its subject.
QString AccountService::issueRelayToken(const QString& subject, const QString& state) {
  const auto identity = relayIdentity(subject);
  if (!identity) refuse("invalid-argument", QStringLiteral("Unknown local account."));
  if (state.isEmpty() || state.size() > kMaxStateLength)
    refuse("invalid-argument", QStringLiteral("The sign-in request has no valid state."));
  const qint64 now = nowMs() / 1000;
  // A state is answered once: a second request with it is refused even for another identity. It is
  // remembered for 60 seconds beyond the lifetime of the token it led to, and it is used up before
  // the token is signed.
  if (!useNonce(QStringLiteral("state:") + state, (now + kRelayTokenLifetimeS + 60) * 1000))
    refuse("invalid-argument", QStringLiteral("This sign-in request has already been answered."));
  // The e-mail is stated as unverified because it was merely typed in. verifyIdpToken does not
  // read the e-mail, name or state claims; it loads the identity again by its subject.
  const QJsonObject claims{{"typ", "relay"},
                           {"iss", relayIssuer()},
                           {"aud", relayAudience()},
                           {"sub", identity->subject},
                           {"email", identity->email},
                           {"email_verified", false},
                           {"name", identity->name},
                           {"iat", now},
                           {"exp", now + kRelayTokenLifetimeS},
                           {"jti", newNonce()},
                           {"state", state}};
  return encodeJwt(claims, signingKey());
}

}  // namespace dorv::platform::backend::accounts
