#include "core/router/locations.h"

#include <QUrl>

#include "platform/router/route_state.h"

namespace dorv::core {

namespace {

QString withQuery(const QString& path, const QString& name, const std::optional<QString>& value) {
  if (!value) return path;
  return platform::router::buildLocation(path, {{name, *value}});
}

QString wallPath(const QString& wallId) { return QStringLiteral("/walls/") + locationSegment(wallId); }

QString routePath(const RouteKey& route) {
  return wallPath(route.wallId) + QStringLiteral("/route/") + locationSegment(route.routeId);
}

}  // namespace

QString locationSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

QString wallLocation(const QString& wallId, const std::optional<QString>& tag) {
  return withQuery(wallPath(wallId), QStringLiteral("tag"), tag);
}

QString wallInfoLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/info"); }

QString wallClimbersLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/climbers"); }

QString wallEditLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/edit"); }

QString wallLeaderboardLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/leaderboard"); }

QString wallGeneratorLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/generator"); }

QString addRouteLocation(const QString& wallId, const std::optional<QString>& sectorId) {
  return withQuery(wallPath(wallId) + QStringLiteral("/add-route"), QStringLiteral("sector"), sectorId);
}

QString wallsMapLocation(const std::optional<QString>& wallId) {
  return withQuery(QStringLiteral("/walls/map"), QStringLiteral("wall"), wallId);
}

QString routeLocation(const RouteKey& route) { return routePath(route); }

QString routeEditLocation(const RouteKey& route) { return routePath(route) + QStringLiteral("/edit"); }

QString routeSendsLocation(const RouteKey& route) { return routePath(route) + QStringLiteral("/sends"); }

QString userLocation(const QString& uid) { return QStringLiteral("/users/") + locationSegment(uid); }
QString userFollowersLocation(const QString& uid) { return userLocation(uid) + QStringLiteral("/followers"); }
QString userFollowingLocation(const QString& uid) { return userLocation(uid) + QStringLiteral("/following"); }

}  // namespace dorv::core
