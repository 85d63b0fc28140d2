// The embedded backend's authentication service: accounts with linked providers, ID and refresh
// tokens signed with the backend's own key, and the local identities of the desktop sign-in relay.
// Every token handed to it is verified (signature, audience, type, expiry); none is trusted
// because it arrived.
#pragma once

#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/oidc_token.h"

#include <QJsonObject>
#include <QString>

#include <QHash>

#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>

namespace dorv::platform::backend {
class SqlEngine;
}  // namespace dorv::platform::backend

namespace dorv::platform::backend::accounts {

class SigningKey;

// What a verified ID token says about its bearer.
struct VerifiedIdToken {
  QString uid;
  qint64 authTimeS = 0;
  QString signInProvider;
};

class AccountService {
 public:
  struct Options {
    QString projectId;
    // The clock of token times, in milliseconds since the epoch; default: the default
    // scheduler's wall clock (a fake scheduler moves it in tests).
    std::function<qint64()> nowMs;
    // Where the tables and the signing key are instead of the folder: a libpq connection URI
    // ("postgresql://...") of the database that several server processes share, so that each
    // of them signs in, verifies and revokes the same accounts with the same key.
    QString store;
    // The OpenID Connect providers whose ID tokens sign in, each for its provider id. Without one
    // for "google.com", the Google sign-in is the relay page's local accounts.
    QList<OidcProvider> providers;
  };

  static constexpr qint64 kIdTokenLifetimeS = 3600;
  static constexpr qint64 kRelayTokenLifetimeS = 600;
  static constexpr qint64 kRecentLoginS = 300;

  // Keeps its tables in `folder`/accounts.sqlite and its key in `folder`/signing_key.pem, or both
  // in the database of Options::store (the folder is then not used).
  AccountService(const QString& folder, Options options);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // --- identity providers ---------------------------------------------------------------
  // Signs in (creating the account on first use) with a provider's identity token.
  SignInResult signInWithIdp(const QString& providerId, const QString& idpToken);
  // Adds a provider to the account of `idToken`.
  SignInResult linkWithIdp(const QString& idToken, const QString& providerId, const QString& idpToken);
  // Proves again that the bearer of `idToken` holds the provider identity; fresh tokens with a
  // new authentication time.
  SignInResult reauthenticateWithIdp(const QString& idToken, const QString& providerId, const QString& idpToken);
  Account unlinkProvider(const QString& idToken, const QString& providerId);

  // --- tokens and the account ----------------------------------------------------------
  TokenPair refresh(const QString& refreshToken);
  VerifiedIdToken verifyIdToken(const QString& idToken) const;
  // The token as verifyIdToken checks it, of an account that exists, is enabled and was not
  // revoked after the token's sign-in ("user-not-found", "user-disabled", "user-token-expired").
  // What every request path asks: the account's standing is remembered, so a request costs no
  // read of the accounts table, and forgotten whenever this service changes the account.
  VerifiedIdToken verifyAccountToken(const QString& idToken) const;
  Account lookup(const QString& idToken) const;
  // Empty optional = unchanged; an empty text clears the field.
  Account updateProfile(const QString& idToken, const std::optional<QString>& displayName,
                        const std::optional<QString>& photoUrl);
  // Needs a sign-in within the last kRecentLoginS seconds ("requires-recent-login").
  void deleteAccount(const QString& idToken);

  // --- administration ------------------------------------------------------------------
  std::optional<Account> accountByUid(const QString& uid) const;
  // Every account, by uid.
  QList<Account> allAccounts() const;
  void setDisabled(const QString& uid, bool disabled);
  // An account linked with a provider identity, as another device would have made it (the
  // embedded backend has no Apple sign-in of its own; tests and demo data create such accounts).
  Account importAccount(const QString& email, const QString& displayName, const ProviderLink& link);

  // --- OpenID Connect providers --------------------------------------------------------
  std::optional<OidcProvider> provider(const QString& providerId) const;
  const QList<OidcProvider>& providers() const { return options_.providers; }
  // The nonce of one authorization request of the relay page, valid until `expiresMs`: the ID
  // token that carries it signs in once, and a token with any other nonce not at all.
  void issueOidcNonce(const QString& nonce, qint64 expiresMs);
  // The provider's key set (its JWKS document) as last fetched by any process of this store, with
  // the time it was fetched; none before the first fetch.
  std::optional<std::pair<QJsonObject, qint64>> providerKeys(const QString& issuer) const;
  void storeProviderKeys(const QString& issuer, const QJsonObject& jwks);

  // --- the sign-in relay ---------------------------------------------------------------
  QList<RelayIdentity> relayIdentities() const;
  std::optional<RelayIdentity> relayIdentity(const QString& subject) const;
  // Validates and stores a new identity; throws AccountError "invalid-argument" for a bad name
  // or e-mail. E-mails typed here are never treated as verified.
  RelayIdentity createRelayIdentity(const QString& name, const QString& email);
  // A short-lived Google-style identity token of `subject` for the relay attempt `state`. Each
  // state gets at most one token ("invalid-argument" for a state seen before).
  QString issueRelayToken(const QString& subject, const QString& state);

  const QString& projectId() const { return options_.projectId; }
  // Loaded (or made) the first time a token is signed or checked, not when the service starts.
  const SigningKey& signingKey() const;
  qint64 nowMs() const { return options_.nowMs(); }
  // How many token signatures were checked with the key (a token seen before is not checked again).
  int signatureChecks() const { return signatureChecks_.load(); }

  // The audience and issuer of relay tokens (so tests can forge near-misses).
  QString relayAudience() const;
  static QString relayIssuer();
  QString idTokenIssuer() const;

 private:
  Account loadAccount(const QString& uid) const;
  std::optional<QString> uidOfLink(const QString& providerId, const QString& providerUid) const;
  // Who a provider's identity token names: the relay page's local identity, or the
  // provider's (issuer, subject) with what it says of the e-mail.
  struct IdpIdentity {
    QString subject;
    QString name;
    QString email;
    bool emailVerified = false;
    bool ofProvider = false;
    RelayIdentity link() const { return RelayIdentity{subject, name, email}; }
  };
  IdpIdentity verifyIdpToken(const QString& providerId, const QString& idpToken);
  IdpIdentity verifyProviderToken(const OidcProvider& provider, const QString& idpToken);
  // Tokens for `uid`; `authTimeS` is the time of the sign-in they stand for (default: now).
  SignInResult issue(const QString& uid, const QString& provider, bool isNewUser,
                     std::optional<qint64> authTimeS = std::nullopt);
  void touchSignIn(const QString& uid);
  void addLink(const QString& uid, const QString& providerId, const RelayIdentity& identity);
  // Records a one-time value until `expiresMs`; false when it was used before.
  bool useNonce(const QString& nonce, qint64 expiresMs);
  // Runs `work` on the database, one thread at a time; on a shared database a transaction that
  // met another process's is run again from the start (nested calls run inside the outer one).
  template <typename Work>
  auto withDatabase(Work&& work) const;

  Options options_;
  QString keyFile_;
  mutable std::once_flag keyOnce_;
  mutable std::unique_ptr<SigningKey> key_;
  std::unique_ptr<SqlEngine> db_;
  mutable std::recursive_mutex dbMutex_;
  mutable int dbDepth_ = 0;

  struct Standing {
    bool exists = false;
    bool disabled = false;
    qint64 validSinceS = 0;
  };
  Standing standingOf(const QString& uid) const;
  void forgetStanding(const QString& uid) const;
  mutable std::mutex standingMutex_;
  mutable QHash<QString, Standing> standings_;

  // The claims of tokens whose signature the key accepted, by the whole token: a client sends the
  // same token with every request until it is renewed.
  std::optional<QJsonObject> signedClaims(const QString& token) const;
  mutable std::mutex signedMutex_;
  mutable QHash<QString, QJsonObject> signed_;
  mutable std::atomic<int> signatureChecks_{0};
};

// True for an e-mail of the plain form local@domain.tld without blanks or control characters.
bool isPlausibleEmail(const QString& email);

}  // namespace dorv::platform::backend::accounts
