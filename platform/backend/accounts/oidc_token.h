// ID tokens of an OpenID Connect identity provider: the checks the backend makes before it
// believes one (signature by one of the provider's published keys, RS256 or ES256 only, issuer,
// audience, expiry and issue time within a small clock skew, the nonce). Nothing here fetches the
// keys; the caller hands in the provider's key set (its JWKS document) as it has it.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace dorv::platform::backend::accounts {

// An identity provider the backend trusts for one of its provider ids.
struct OidcProvider {
  QString providerId;  // the id the program signs in with ("google.com")
  QString issuer;      // exactly as the provider's ID tokens and discovery document name it
  QString clientId;    // this backend's client id there: the audience of the ID tokens
};

// What a verified ID token says.
struct OidcClaims {
  QString issuer;
  QString subject;
  QString email;
  bool emailVerified = false;  // only when the token says `email_verified` true
  QString name;
  QString nonce;
  qint64 issuedAtS = 0;
  qint64 expiresAtS = 0;
};

// The header fields a key is chosen by; none when the token is not a compact JWS.
struct JwsHeader {
  QString alg;
  QString kid;
};
std::optional<JwsHeader> peekJwsHeader(const QString& token);

// Whether `jwks` holds a key usable for a token with this header (by key id; without a key id,
// the set's only key).
bool hasKeyFor(const QJsonObject& jwks, const JwsHeader& header);

inline constexpr qint64 kOidcClockSkewS = 60;

// The nonce the relay page asks a provider for on behalf of the program's sign-in attempt of
// `state`: base64url(SHA-256) of the state, so that the program can tell its own attempt's token
// (and the token does not carry the state itself).
QString relayAttemptNonce(const QString& state);

// The claims of `token` when every check passes; throws AccountError "invalid-credential" naming
// the failed check otherwise. `expectedNonce`: the nonce the token must carry (none: any nonce,
// which the caller then checks itself; a token without one is refused either way).
OidcClaims verifyOidcIdToken(const QString& token, const OidcProvider& provider, const QJsonObject& jwks, qint64 nowS,
                             const std::optional<QString>& expectedNonce = std::nullopt);

}  // namespace dorv::platform::backend::accounts
