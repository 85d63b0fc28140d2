#include "platform/backend/accounts/account_service.h"

#include "platform/backend/accounts/jwt.h"
#include "platform/backend/accounts/random_text.h"
#include "platform/backend/accounts/signing_key.h"
#include "platform/backend/accounts/sqlite_file.h"
#include "platform/async/scheduler.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace dorv::platform::backend::accounts {

namespace {

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL DEFAULT '',
  email_verified INTEGER NOT NULL DEFAULT 0,
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  last_sign_in_ms INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  valid_since_s INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS accounts_email ON accounts(email COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS provider_links (
  provider_id TEXT NOT NULL,
  provider_uid TEXT NOT NULL,
  uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  email TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  linked_ms INTEGER NOT NULL,
  PRIMARY KEY (provider_id, provider_uid)
);
CREATE INDEX IF NOT EXISTS provider_links_uid ON provider_links(uid);
CREATE TABLE IF NOT EXISTS relay_identities (
  subject TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS used_nonces (
  nonce TEXT PRIMARY KEY,
  expires_ms INTEGER NOT NULL
);
)sql";

constexpr int kMaxNameLength = 100;
constexpr int kMaxUrlLength = 2048;
constexpr int kMaxStateLength = 256;

[[noreturn]] void refuse(const char* code, const QString& message, const QString& email = {}) {
  throw AccountError(QString::fromLatin1(code), message, email);
}

bool hasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return true;
  return false;
}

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

AccountService::AccountService(const QString& folder, Options options) : options_(std::move(options)) {
  if (!options_.nowMs) options_.nowMs = [] { return async::defaultScheduler().now().toMSecsSinceEpoch(); };
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the accounts folder");
  keyFile_ = QDir(folder).filePath("signing_key.pem");
  db_ = openSqliteFile(QDir(folder).filePath("accounts.sqlite"));
  // One transaction: a new file costs one disk sync, not one per table.
  sqlite::Transaction schema(*db_);
  db_->exec(kSchema);
  schema.commit();
}

const SigningKey& AccountService::signingKey() const {
  std::call_once(keyOnce_, [this] { key_ = std::make_unique<SigningKey>(SigningKey::loadOrCreate(keyFile_)); });
  return *key_;
}

AccountService::~AccountService() = default;

QString AccountService::relayAudience() const { return options_.projectId + QStringLiteral(".relay"); }
QString AccountService::relayIssuer() { return QStringLiteral("https://relay.dorv.embedded"); }
QString AccountService::idTokenIssuer() const {
  return QStringLiteral("https://securetoken.dorv.embedded/") + options_.projectId;
}

// --- loading --------------------------------------------------------------------------------

Account AccountService::loadAccount(const QString& uid) const {
  auto account = accountByUid(uid);
  if (!account) refuse("user-not-found", QStringLiteral("There is no account with this id."));
  return *account;
}

std::optional<Account> AccountService::accountByUid(const QString& uid) const {
  sqlite::Statement q = db_->query(
      "SELECT email, email_verified, display_name, photo_url, created_ms, last_sign_in_ms, "
      "disabled FROM accounts WHERE uid = ?",
      {uid});
  if (!q.step()) return std::nullopt;
  Account a;
  a.uid = uid;
  a.email = q.text(0);
  a.emailVerified = q.int64(1) != 0;
  a.displayName = q.text(2);
  a.photoUrl = q.text(3);
  a.createdAtMs = q.int64(4);
  a.lastSignInAtMs = q.int64(5);
  a.disabled = q.int64(6) != 0;
  sqlite::Statement links = db_->query(
      "SELECT provider_id, provider_uid, email, display_name, photo_url FROM provider_links "
      "WHERE uid = ? ORDER BY linked_ms, provider_id",
      {uid});
  while (links.step()) a.providers.append({links.text(0), links.text(1), links.text(2), links.text(3), links.text(4)});
  return a;
}

std::optional<QString> AccountService::uidOfLink(const QString& providerId, const QString& providerUid) const {
  sqlite::Statement q = db_->query("SELECT uid FROM provider_links WHERE provider_id = ? AND provider_uid = ?",
                                   {providerId, providerUid});
  if (!q.step()) return std::nullopt;
  return q.text(0);
}

// --- token checks -----------------------------------------------------------------------------

RelayIdentity AccountService::verifyIdpToken(const QString& providerId, const QString& idpToken) {
  if (providerId == QLatin1String(kAppleProviderId))
    refuse("operation-not-allowed", QStringLiteral("Apple sign-in is not offered by this backend."));
  if (providerId != QLatin1String(kGoogleProviderId))
    refuse("invalid-provider-id", QStringLiteral("Unknown identity provider."));
  const auto claims = decodeVerifiedJwt(idpToken, signingKey());
  if (!claims)
    refuse("invalid-credential", QStringLiteral("The identity token is malformed or its signature is wrong."));
  const qint64 now = nowMs() / 1000;
  if (claims->value("typ").toString() != QLatin1String("relay") || claims->value("aud").toString() != relayAudience() ||
      claims->value("iss").toString() != relayIssuer())
    refuse("invalid-credential", QStringLiteral("The identity token is not meant for this backend."));
  const qint64 exp = claims->value("exp").toInteger();
  if (exp <= now) refuse("invalid-credential", QStringLiteral("The identity token has expired."));
  if (claims->value("iat").toInteger() > now + 60)
    refuse("invalid-credential", QStringLiteral("The identity token was issued in the future."));
  const QString nonce = claims->value("jti").toString();
  if (nonce.isEmpty()) refuse("invalid-credential", QStringLiteral("The identity token has no nonce."));
  db_->run("DELETE FROM used_nonces WHERE expires_ms < ?", {nowMs()});
  // Each identity token signs in once: a token caught from a redirect cannot be used again.
  if (db_->run("INSERT OR IGNORE INTO used_nonces(nonce, expires_ms) VALUES (?, ?)",
               {QStringLiteral("jti:") + nonce, (exp + 60) * 1000}) == 0)
    refuse("invalid-credential", QStringLiteral("The identity token has already been used."));
  const auto identity = relayIdentity(claims->value("sub").toString());
  if (!identity) refuse("invalid-credential", QStringLiteral("The identity no longer exists."));
  return *identity;
}

VerifiedIdToken AccountService::verifyIdToken(const QString& idToken) const {
  const auto claims = decodeVerifiedJwt(idToken, signingKey());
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

VerifiedIdToken AccountService::verifyAccountToken(const QString& idToken) const {
  const VerifiedIdToken token = verifyIdToken(idToken);
  const Standing standing = standingOf(token.uid);
  if (!standing.exists) refuse("user-not-found", QStringLiteral("The account no longer exists."));
  if (standing.disabled) refuse("user-disabled", QStringLiteral("The account has been disabled."));
  if (token.authTimeS < standing.validSinceS) refuse("user-token-expired", QStringLiteral("The session was revoked."));
  return token;
}

AccountService::Standing AccountService::standingOf(const QString& uid) const {
  {
    const std::lock_guard lock(standingMutex_);
    if (const auto it = standings_.constFind(uid); it != standings_.constEnd()) return *it;
  }
  Standing standing;
  sqlite::Statement q = db_->query("SELECT disabled, valid_since_s FROM accounts WHERE uid = ?", {uid});
  if (q.step()) standing = Standing{true, q.int64(0) != 0, q.int64(1)};
  const std::lock_guard lock(standingMutex_);
  standings_.insert(uid, standing);
  return standing;
}

void AccountService::forgetStanding(const QString& uid) const {
  const std::lock_guard lock(standingMutex_);
  standings_.remove(uid);
}

// --- issuing ----------------------------------------------------------------------------------

SignInResult AccountService::issue(const QString& uid, const QString& provider, bool isNewUser,
                                   std::optional<qint64> authTimeS) {
  SignInResult result;
  result.account = loadAccount(uid);
  result.isNewUser = isNewUser;
  const qint64 now = nowMs() / 1000;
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
  const QJsonObject refresh{{"typ", "refresh"},      {"aud", options_.projectId}, {"sub", uid},       {"iat", now},
                            {"auth_time", authTime}, {"provider", provider},      {"jti", newNonce()}};
  result.tokens.refreshToken = encodeJwt(refresh, signingKey());
  return result;
}

void AccountService::touchSignIn(const QString& uid) {
  db_->run("UPDATE accounts SET last_sign_in_ms = ? WHERE uid = ?", {nowMs(), uid});
}

void AccountService::addLink(const QString& uid, const QString& providerId, const RelayIdentity& identity) {
  db_->run(
      "INSERT INTO provider_links(provider_id, provider_uid, uid, email, display_name, photo_url, "
      "linked_ms) VALUES (?, ?, ?, ?, ?, '', ?)",
      {providerId, identity.subject, uid, identity.email, identity.name, nowMs()});
}

SignInResult AccountService::signInWithIdp(const QString& providerId, const QString& idpToken) {
  const RelayIdentity identity = verifyIdpToken(providerId, idpToken);
  sqlite::Transaction tx(*db_);
  bool isNew = false;
  QString uid;
  if (const auto linked = uidOfLink(providerId, identity.subject)) {
    uid = *linked;
    const Account account = loadAccount(uid);
    if (account.disabled) refuse("user-disabled", QStringLiteral("The account has been disabled."));
    // The provider's profile is refreshed on every sign-in, as the provider may have changed it.
    db_->run("UPDATE provider_links SET email = ?, display_name = ? WHERE provider_id = ? AND provider_uid = ?",
             {identity.email, identity.name, providerId, identity.subject});
  } else {
    if (!identity.email.isEmpty()) {
      sqlite::Statement existing =
          db_->query("SELECT uid FROM accounts WHERE email = ? COLLATE NOCASE LIMIT 1", {identity.email});
      if (existing.step())
        refuse("account-exists-with-different-credential",
               QStringLiteral("An account already exists with the same e-mail but another sign-in method."),
               identity.email);
    }
    uid = newUid();
    isNew = true;
    // The relay lets anyone type any e-mail, so it is never marked verified.
    db_->run(
        "INSERT INTO accounts(uid, email, email_verified, display_name, created_ms, valid_since_s) "
        "VALUES (?, ?, 0, ?, ?, 0)",
        {uid, identity.email, identity.name, nowMs()});
    addLink(uid, providerId, identity);
  }
  touchSignIn(uid);
  tx.commit();
  forgetStanding(uid);
  return issue(uid, providerId, isNew);
}

SignInResult AccountService::linkWithIdp(const QString& idToken, const QString& providerId, const QString& idpToken) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  const RelayIdentity identity = verifyIdpToken(providerId, idpToken);
  sqlite::Transaction tx(*db_);
  if (const auto owner = uidOfLink(providerId, identity.subject)) {
    if (*owner == token.uid)
      refuse("provider-already-linked", QStringLiteral("This identity is already linked to the account."));
    refuse("credential-already-in-use", QStringLiteral("This identity already belongs to another account."),
           identity.email);
  }
  const Account account = loadAccount(token.uid);
  for (const auto& p : account.providers)
    if (p.providerId == providerId)
      refuse("provider-already-linked", QStringLiteral("The account already has this sign-in method."));
  addLink(token.uid, providerId, identity);
  if (account.email.isEmpty() && !identity.email.isEmpty())
    db_->run("UPDATE accounts SET email = ?, email_verified = 0 WHERE uid = ?", {identity.email, token.uid});
  if (account.displayName.isEmpty())
    db_->run("UPDATE accounts SET display_name = ? WHERE uid = ?", {identity.name, token.uid});
  tx.commit();
  SignInResult result = issue(token.uid, token.signInProvider, false);
  return result;
}

SignInResult AccountService::reauthenticateWithIdp(const QString& idToken, const QString& providerId,
                                                   const QString& idpToken) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  const RelayIdentity identity = verifyIdpToken(providerId, idpToken);
  const auto owner = uidOfLink(providerId, identity.subject);
  if (!owner || *owner != token.uid)
    refuse("user-mismatch", QStringLiteral("The credential does not belong to the signed-in account."));
  touchSignIn(token.uid);
  return issue(token.uid, providerId, false);
}

Account AccountService::unlinkProvider(const QString& idToken, const QString& providerId) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  if (db_->run("DELETE FROM provider_links WHERE uid = ? AND provider_id = ?", {token.uid, providerId}) == 0)
    refuse("no-such-provider", QStringLiteral("The account has no such sign-in method."));
  return loadAccount(token.uid);
}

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
  return TokenPair{fresh.tokens.idToken, refreshToken, fresh.tokens.expiresAtMs};
}

Account AccountService::lookup(const QString& idToken) const { return loadAccount(verifyAccountToken(idToken).uid); }

Account AccountService::updateProfile(const QString& idToken, const std::optional<QString>& displayName,
                                      const std::optional<QString>& photoUrl) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  if (displayName) {
    const QString name = displayName->trimmed();
    if (name.size() > kMaxNameLength || hasControlCharacters(name))
      refuse("invalid-argument", QStringLiteral("The display name is too long or not printable."));
    db_->run("UPDATE accounts SET display_name = ? WHERE uid = ?", {name, token.uid});
  }
  if (photoUrl) {
    if (!photoUrl->isEmpty()) {
      const QUrl url(*photoUrl, QUrl::StrictMode);
      if (photoUrl->size() > kMaxUrlLength || !url.isValid() ||
          (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        refuse("invalid-argument", QStringLiteral("The photo URL must be an http or https address."));
    }
    db_->run("UPDATE accounts SET photo_url = ? WHERE uid = ?", {*photoUrl, token.uid});
  }
  return loadAccount(token.uid);
}

void AccountService::deleteAccount(const QString& idToken) {
  const VerifiedIdToken token = verifyAccountToken(idToken);
  if (nowMs() / 1000 - token.authTimeS > kRecentLoginS)
    refuse("requires-recent-login", QStringLiteral("Deleting the account needs a recent sign-in."));
  db_->run("DELETE FROM accounts WHERE uid = ?", {token.uid});
  forgetStanding(token.uid);
}

void AccountService::setDisabled(const QString& uid, bool disabled) {
  const int changed = db_->run("UPDATE accounts SET disabled = ? WHERE uid = ?", {disabled ? 1 : 0, uid});
  forgetStanding(uid);
  if (changed == 0) refuse("user-not-found", QStringLiteral("There is no account with this id."));
}

Account AccountService::importAccount(const QString& email, const QString& displayName, const ProviderLink& link) {
  sqlite::Transaction tx(*db_);
  if (uidOfLink(link.providerId, link.providerUid))
    refuse("credential-already-in-use", QStringLiteral("This identity already belongs to an account."));
  const QString uid = newUid();
  db_->run("INSERT INTO accounts(uid, email, email_verified, display_name, created_ms) VALUES (?, ?, 0, ?, ?)",
           {uid, email, displayName, nowMs()});
  db_->run(
      "INSERT INTO provider_links(provider_id, provider_uid, uid, email, display_name, photo_url, "
      "linked_ms) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {link.providerId, link.providerUid, uid, link.email, link.displayName, link.photoUrl, nowMs()});
  tx.commit();
  forgetStanding(uid);
  return loadAccount(uid);
}

// --- relay identities -----------------------------------------------------------------------

QList<RelayIdentity> AccountService::relayIdentities() const {
  QList<RelayIdentity> out;
  sqlite::Statement q =
      db_->query("SELECT subject, name, email FROM relay_identities ORDER BY name COLLATE NOCASE, created_ms", {});
  while (q.step()) out.append({q.text(0), q.text(1), q.text(2)});
  return out;
}

std::optional<RelayIdentity> AccountService::relayIdentity(const QString& subject) const {
  sqlite::Statement q = db_->query("SELECT subject, name, email FROM relay_identities WHERE subject = ?", {subject});
  if (!q.step()) return std::nullopt;
  return RelayIdentity{q.text(0), q.text(1), q.text(2)};
}

RelayIdentity AccountService::createRelayIdentity(const QString& name, const QString& email) {
  const QString cleanEmail = email.trimmed();
  if (!isPlausibleEmail(cleanEmail)) refuse("invalid-argument", QStringLiteral("The e-mail address is not valid."));
  RelayIdentity identity{randomText(21, QStringLiteral("0123456789")), cleanName(name), cleanEmail};
  db_->run("INSERT INTO relay_identities(subject, name, email, created_ms) VALUES (?, ?, ?, ?)",
           {identity.subject, identity.name, identity.email, nowMs()});
  return identity;
}

QString AccountService::issueRelayToken(const QString& subject, const QString& state) {
  const auto identity = relayIdentity(subject);
  if (!identity) refuse("invalid-argument", QStringLiteral("Unknown local account."));
  if (state.isEmpty() || state.size() > kMaxStateLength)
    refuse("invalid-argument", QStringLiteral("The sign-in request has no valid state."));
  const qint64 now = nowMs() / 1000;
  db_->run("DELETE FROM used_nonces WHERE expires_ms < ?", {nowMs()});
  if (db_->run("INSERT OR IGNORE INTO used_nonces(nonce, expires_ms) VALUES (?, ?)",
               {QStringLiteral("state:") + state, (now + kRelayTokenLifetimeS + 60) * 1000}) == 0)
    refuse("invalid-argument", QStringLiteral("This sign-in request has already been answered."));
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
