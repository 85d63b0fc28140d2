// Compact JSON web tokens signed with ES256 by the backend's key.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace dorv::platform::backend::accounts {

class SigningKey;

// header.payload.signature, each part base64url without padding; the header names "ES256" and
// the key id.
QString encodeJwt(const QJsonObject& claims, const SigningKey& key);

// The claims of a token whose structure, algorithm, key id and signature are right; none
// otherwise. Times, audience and issuer are the caller's to check.
std::optional<QJsonObject> decodeVerifiedJwt(const QString& token, const SigningKey& key);

}  // namespace dorv::platform::backend::accounts
