/*
 * Decides whether a provider's ID token may be believed and turns it into OidcClaims.
 * verifyOidcIdToken reads the header, picks candidate keys from the JWKS, has libcrypto verify the
 * signature, and only then looks at the claims; a failed check ends in refuseToken. JWK keys and
 * ES256 signatures arrive as raw numbers, so small DER writers rebuild the encodings libcrypto
 * reads. No state is kept between calls: the time and the key set come from the caller.
 */
#include "platform/backend/accounts/oidc_token.h"

#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/crypto_library.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace dorv::platform::backend::accounts {

namespace {

constexpr auto kJwsBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr qsizetype kMaxIdTokenSize = 16 * 1024;
constexpr int kMinRsaBits = 2048;
constexpr qsizetype kCoordinate = 32;  // P-256

[[noreturn]] void refuseToken(const QString& why) { throw AccountError(QStringLiteral("invalid-credential"), why); }

// Without the abort flag Qt skips characters outside the alphabet, so different texts could decode
// to the same bytes. Empty input gives an empty array, not none.
std::optional<QByteArray> base64url(const QByteArray& encoded) {
  auto decoded = QByteArray::fromBase64Encoding(encoded, kJwsBase64 | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::optional<QJsonObject> jsonPart(const QByteArray& encoded) {
  const auto decoded = base64url(encoded);
  if (!decoded) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// --- DER of a SubjectPublicKeyInfo, which libcrypto reads into a key ---------------------------

QByteArray der(unsigned char tag, const QByteArray& content) {
  // Lengths under 128 take one byte; longer ones are announced by 0x81 or 0x82, for one or two
  // length bytes: 257 bytes of content with tag 0x02 start 02 82 01 01. Two length bytes are the
  // most written, which the size limits in keyOf keep sufficient.
  QByteArray out(1, char(tag));
  const qsizetype n = content.size();
  if (n < 0x80) {
    out.append(char(n));
  } else if (n <= 0xff) {
    out.append(char(0x81)).append(char(n));
  } else {
    out.append(char(0x82)).append(char((n >> 8) & 0xff)).append(char(n & 0xff));
  }
  return out + content;
}

// DER integers are signed and minimal, so leading zeros go and a set top bit gets one zero byte in
// front: 00 00 7f becomes 7f, and 80 becomes 00 80. A lone zero byte stays, since an integer needs
// at least one byte of content.
QByteArray derUnsigned(QByteArray bigEndian) {
  while (bigEndian.size() > 1 && bigEndian.front() == '\0') bigEndian.remove(0, 1);
  if (!bigEndian.isEmpty() && (static_cast<unsigned char>(bigEndian.front()) & 0x80)) bigEndian.prepend('\0');
  return der(0x02, bigEndian);
}

const QByteArray kRsaAlgorithm = QByteArray::fromHex("300d06092a864886f70d0101010500");
const QByteArray kP256Algorithm = QByteArray::fromHex("301306072a8648ce3d020106082a8648ce3d030107");

// Owns what keyOf returns, so each candidate's key is freed at the end of its loop pass, also on
// the break after a match.
struct Key {
  EVP_PKEY* key = nullptr;
  ~Key() {
    if (key) CryptoLibrary::get().EVP_PKEY_free(key);
  }
};

// The public key of a JWK for `alg`; null when the JWK is not one for it.
EVP_PKEY* keyOf(const QJsonObject& jwk, const QString& alg) {
  // A JWK may leave out use and alg: an absent or empty one passes, a present one must match.
  const QString use = jwk.value("use").toString();
  if (!use.isEmpty() && use != QLatin1String("sig")) return nullptr;
  const QString keyAlg = jwk.value("alg").toString();
  if (!keyAlg.isEmpty() && keyAlg != alg) return nullptr;
  QByteArray spki;
  const QString kty = jwk.value("kty").toString();
  if (alg == QLatin1String("RS256")) {
    if (kty != QLatin1String("RSA")) return nullptr;
    const auto n = base64url(jwk.value("n").toString().toLatin1());
    const auto e = base64url(jwk.value("e").toString().toLatin1());
    // Limits the modulus to 1024 bytes (8192 bits) and the exponent to 8 before any DER is built.
    // A missing field decodes to empty and is refused here too.
    if (!n || !e || n->isEmpty() || e->isEmpty() || n->size() > 1024 || e->size() > 8) return nullptr;
    const QByteArray publicKey = der(0x30, derUnsigned(*n) + derUnsigned(*e));
    spki = der(0x30, kRsaAlgorithm + der(0x03, QByteArray(1, '\0') + publicKey));
  } else if (alg == QLatin1String("ES256")) {
    if (kty != QLatin1String("EC") || jwk.value("crv").toString() != QLatin1String("P-256")) return nullptr;
    const auto x = base64url(jwk.value("x").toString().toLatin1());
    const auto y = base64url(jwk.value("y").toString().toLatin1());
    // Both coordinates must be full width, because the point is split by position alone: 04, 32
    // bytes of x, 32 of y, 65 bytes in all.
    if (!x || !y || x->size() != kCoordinate || y->size() != kCoordinate) return nullptr;
    spki = der(0x30, kP256Algorithm + der(0x03, QByteArray(1, '\0') + QByteArray(1, '\x04') + *x + *y));
  } else {
    return nullptr;
  }
  const CryptoLibrary& c = CryptoLibrary::get();
  // d2i_PUBKEY moves the pointer it is given, so it gets a separate one; spki must stay alive
  // until it returns.
  const auto* p = reinterpret_cast<const unsigned char*>(spki.constData());
  EVP_PKEY* key = c.d2i_PUBKEY(nullptr, &p, long(spki.size()));
  if (!key) return nullptr;
  const int type = c.EVP_PKEY_get_base_id(key);
  // Bits are counted on the parsed key, as the byte length of n can include leading zeros: 256
  // bytes with only the top bit clear make 2047 bits and are refused.
  const bool fits = alg == QLatin1String("RS256") ? type == EVP_PKEY_RSA && c.EVP_PKEY_get_bits(key) >= kMinRsaBits
                                                  : type == EVP_PKEY_EC;
  if (!fits) {
    c.EVP_PKEY_free(key);
    return nullptr;
  }
  return key;
}

// An ES256 signature (r and s, 32 bytes each) as the DER libcrypto verifies.
std::optional<QByteArray> ecdsaDer(const QByteArray& raw) {
  if (raw.size() != 2 * kCoordinate) return std::nullopt;
  return der(0x30, derUnsigned(raw.left(kCoordinate)) + derUnsigned(raw.mid(kCoordinate)));
}

bool verifySignature(EVP_PKEY* key, const QString& alg, const QByteArray& input, const QByteArray& signature) {
  QByteArray sig = signature;
  if (alg == QLatin1String("ES256")) {
    const auto converted = ecdsaDer(signature);
    if (!converted) return false;
    sig = *converted;
  }
  const CryptoLibrary& c = CryptoLibrary::get();
  EVP_MD_CTX* ctx = c.EVP_MD_CTX_new();
  // libcrypto reports a mismatch as 0 and other errors possibly as negative values, so only 1
  // counts as success.
  const bool ok =
      ctx && c.EVP_DigestVerifyInit(ctx, nullptr, c.EVP_sha256(), nullptr, key) == 1 &&
      c.EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                         reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size())) == 1;
  c.EVP_MD_CTX_free(ctx);
  return ok;
}

// Keys may share a key id, so all matches are returned and the verifier tries each. Without a key
// id, a set of two keys gives no candidate.
QList<QJsonObject> candidates(const QJsonObject& jwks, const JwsHeader& header) {
  QList<QJsonObject> out;
  const QJsonArray keys = jwks.value("keys").toArray();
  for (const QJsonValue& k : keys) {
    const QJsonObject key = k.toObject();
    if (header.kid.isEmpty() ? keys.size() == 1 : key.value("kid").toString() == header.kid) out.append(key);
  }
  return out;
}

bool audienceHolds(const QJsonValue& aud, const QString& clientId) {
  if (aud.isString()) return aud.toString() == clientId;
  if (!aud.isArray()) return false;
  for (const QJsonValue& v : aud.toArray())
    if (v.toString() == clientId) return true;
  return false;
}

}  // namespace

// The fixed text in front goes into the digest too, so a plain SHA-256 of the state does not
// match; compare only with this function's result. The 32 digest bytes become 43 characters.
QString relayAttemptNonce(const QString& state) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayLiteral("dorv desktop sign-in ") + state.toUtf8(), QCryptographicHash::Sha256)
          .toBase64(kJwsBase64));
}

// Nothing is verified here. A missing alg or kid comes back as an empty string, and the size limit
// applies before the token is split or parsed.
std::optional<JwsHeader> peekJwsHeader(const QString& token) {
  if (token.size() > kMaxIdTokenSize) return std::nullopt;
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3) return std::nullopt;
  const auto header = jsonPart(parts[0]);
  if (!header) return std::nullopt;
  return JwsHeader{header->value("alg").toString(), header->value("kid").toString()};
}

bool hasKeyFor(const QJsonObject& jwks, const JwsHeader& header) { return !candidates(jwks, header).isEmpty(); }

OidcClaims verifyOidcIdToken(const QString& token, const OidcProvider& provider, const QJsonObject& jwks, qint64 nowS,
                             const std::optional<QString>& expectedNonce) {
  const auto header = peekJwsHeader(token);
  if (!header) refuseToken(QStringLiteral("The identity token is malformed."));
  // The algorithm is the provider's, of the two asymmetric ones taken: "none", HMAC (a public key
  // used as a shared secret) and anything else are refused, not obeyed.
  if (header->alg != QLatin1String("RS256") && header->alg != QLatin1String("ES256"))
    refuseToken(QStringLiteral("The identity token's algorithm is not accepted."));
  // peekJwsHeader has already found exactly three parts, so the indexes below hold.
  const QList<QByteArray> parts = token.toLatin1().split('.');
  const auto signature = base64url(parts[2]);
  const auto claims = jsonPart(parts[1]);
  if (!signature || !claims) refuseToken(QStringLiteral("The identity token is malformed."));
  bool verified = false;
  for (const QJsonObject& jwk : candidates(jwks, *header)) {
    Key key{keyOf(jwk, header->alg)};
    // The signature covers the encoded text as sent, so the two parts are joined again rather than
    // re-encoding the parsed JSON.
    if (key.key && verifySignature(key.key, header->alg, parts[0] + '.' + parts[1], *signature)) {
      verified = true;
      break;
    }
  }
  if (!verified) refuseToken(QStringLiteral("The identity token's signature is not the provider's."));

  OidcClaims out;
  out.issuer = claims->value("iss").toString();
  out.subject = claims->value("sub").toString();
  if (out.issuer != provider.issuer) refuseToken(QStringLiteral("The identity token is of another issuer."));
  if (!audienceHolds(claims->value("aud"), provider.clientId))
    refuseToken(QStringLiteral("The identity token is meant for another client."));
  // With several audiences the token must have been issued to this client.
  if (claims->value("aud").isArray() && claims->value("aud").toArray().size() > 1 &&
      claims->value("azp").toString() != provider.clientId)
    refuseToken(QStringLiteral("The identity token is meant for another client."));
  if (!claims->value("exp").isDouble() || !claims->value("iat").isDouble())
    refuseToken(QStringLiteral("The identity token has no times."));
  out.expiresAtS = claims->value("exp").toInteger();
  out.issuedAtS = claims->value("iat").toInteger();
  // With exp 1000 and a skew of 60, the token passes at 1059 and is refused at 1060.
  if (out.expiresAtS + kOidcClockSkewS <= nowS) refuseToken(QStringLiteral("The identity token has expired."));
  // At time 1000, an iat of 1060 passes and 1061 is refused.
  if (out.issuedAtS > nowS + kOidcClockSkewS)
    refuseToken(QStringLiteral("The identity token was issued in the future."));
  if (out.subject.isEmpty() || out.subject.size() > 255)
    refuseToken(QStringLiteral("The identity token names nobody."));
  out.nonce = claims->value("nonce").toString();
  if (out.nonce.isEmpty()) refuseToken(QStringLiteral("The identity token has no nonce."));
  if (expectedNonce && out.nonce != *expectedNonce)
    refuseToken(QStringLiteral("The identity token belongs to another sign-in attempt."));
  out.email = claims->value("email").toString();
  // toBool reads only a JSON boolean; the string "true" gives false.
  out.emailVerified = claims->value("email_verified").toBool(false) && !out.email.isEmpty();
  out.name = claims->value("name").toString();
  return out;
}

}  // namespace dorv::platform::backend::accounts
