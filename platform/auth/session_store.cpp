/*
 * Turns a session into one compact JSON object and back. The profile sits under "user", with the
 * tokens and the expiry beside it. Reading is lenient field by field, and one check at the end of
 * load decides whether the result counts as a session. The key names are spelled out in both load
 * and save, so a change to one needs the same change in the other.
 */
#include "platform/auth/session_store.h"

#include "platform/backend/accounts/private_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dorv::platform::auth {

namespace {

// None is written as a JSON null, which readOptional turns back into none because it accepts only
// strings. An empty but present text survives the round trip.
QJsonValue optionalText(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }
std::optional<QString> readOptional(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
QJsonValue optionalTime(const std::optional<QDateTime>& t) {
  return t ? QJsonValue(t->toMSecsSinceEpoch()) : QJsonValue();
}
std::optional<QDateTime> readTime(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Qt reports every JSON number as a double, whole ones too. A null or missing time is not a
  // number and stays none.
  if (!v.isDouble()) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(v.toInteger(), Qt::UTC);
}

}  // namespace

std::optional<StoredSession> SessionStore::load() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  backend::accounts::restrictToOwner(path_);
  // Text that does not parse gives an empty object, so the fields below come out empty and the
  // last check refuses it.
  const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonObject u = o.value("user").toObject();
  StoredSession s;
  s.user.uid = u.value("uid").toString();
  s.user.email = readOptional(u, "email");
  s.user.emailVerified = u.value("emailVerified").toBool();
  s.user.displayName = readOptional(u, "displayName");
  s.user.photoUrl = readOptional(u, "photoUrl");
  s.user.metadata.creationTime = readTime(u, "creationTime");
  s.user.metadata.lastSignInTime = readTime(u, "lastSignInTime");
  for (const QJsonValue& v : u.value("providerData").toArray()) {
    const QJsonObject p = v.toObject();
    s.user.providerData.append({p.value("providerId").toString(), p.value("uid").toString(),
                                p.value("email").toString(), p.value("displayName").toString(),
                                p.value("photoUrl").toString()});
  }
  s.idToken = o.value("idToken").toString();
  s.refreshToken = o.value("refreshToken").toString();
  s.expiresAtMs = o.value("expiresAtMs").toInteger();
  // Only the uid and the refresh token are required. Without an expiry, expiresAtMs is 0, which
  // lies far in the past, so the first use of the ID token refreshes it.
  if (s.user.uid.isEmpty() || s.refreshToken.isEmpty()) return std::nullopt;
  return s;
}

bool SessionStore::save(const StoredSession& s) const {
  QJsonArray providers;
  for (const auto& p : s.user.providerData)
    providers.append(QJsonObject{{"providerId", p.providerId},
                                 {"uid", p.uid},
                                 {"email", p.email},
                                 {"displayName", p.displayName},
                                 {"photoUrl", p.photoUrl}});
  const QJsonObject user{{"uid", s.user.uid},
                         {"email", optionalText(s.user.email)},
                         {"emailVerified", s.user.emailVerified},
                         {"displayName", optionalText(s.user.displayName)},
                         {"photoUrl", optionalText(s.user.photoUrl)},
                         {"creationTime", optionalTime(s.user.metadata.creationTime)},
                         {"lastSignInTime", optionalTime(s.user.metadata.lastSignInTime)},
                         {"providerData", providers}};
  const QJsonObject o{
      {"user", user}, {"idToken", s.idToken}, {"refreshToken", s.refreshToken}, {"expiresAtMs", s.expiresAtMs}};
  return backend::accounts::writePrivateFile(path_, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// With the file gone, the next load returns none and the client starts signed out.
void SessionStore::clear() const { QFile::remove(path_); }

}  // namespace dorv::platform::auth
