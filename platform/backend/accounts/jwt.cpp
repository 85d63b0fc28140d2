/*
 * Builds and checks compact ES256 tokens: header, claims and signature, each base64url, joined by
 * dots. encodeJwt signs the encoded first two parts, and decodeVerifiedJwt checks the signature
 * over those parts before it parses the claims. A refused token gives nullopt without a reason,
 * and judging claims such as expiry is left to the caller.
 */
#include "platform/backend/accounts/jwt.h"

#include "platform/backend/accounts/signing_key.h"

#include <QJsonDocument>

namespace dorv::platform::backend::accounts {

namespace {

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Tokens travel in URLs and headers; anything larger is not one of ours.
constexpr qsizetype kMaxTokenSize = 8192;

QByteArray part(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64);
}

std::optional<QJsonObject> parsePart(const QByteArray& encoded) {
  // Without the abort flag Qt skips characters outside the alphabet, so differently spelled parts
  // could decode to the same bytes.
  const auto decoded = QByteArray::fromBase64Encoding(encoded, kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

}  // namespace

QString encodeJwt(const QJsonObject& claims, const SigningKey& key) {
  const QJsonObject header{{"alg", "ES256"}, {"typ", "JWT"}, {"kid", key.keyId()}};
  const QByteArray signingInput = part(header) + '.' + part(claims);
  return QString::fromLatin1(signingInput + '.' + key.sign(signingInput).toBase64(kBase64));
}

std::optional<QJsonObject> decodeVerifiedJwt(const QString& token, const SigningKey& key) {
  if (token.size() > kMaxTokenSize) return std::nullopt;
  const QByteArray bytes = token.toLatin1();
  const QList<QByteArray> parts = bytes.split('.');
  // Empty parts count: "a.b" splits into 2 and "a.b.c." into 4, so both are refused.
  if (parts.size() != 3) return std::nullopt;
  const auto header = parsePart(parts[0]);
  // The algorithm is fixed: a token naming "none" or another algorithm is refused, not obeyed.
  if (!header || header->value("alg").toString() != QLatin1String("ES256") ||
      header->value("kid").toString() != key.keyId())
    return std::nullopt;
  const auto signature = QByteArray::fromBase64Encoding(parts[2], kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  if (!signature) return std::nullopt;
  // Joins the parts as received; encoding the parsed JSON again could change key order or spacing
  // and break the signature.
  if (!key.verify(parts[0] + '.' + parts[1], *signature)) return std::nullopt;
  return parsePart(parts[1]);
}

}  // namespace dorv::platform::backend::accounts
