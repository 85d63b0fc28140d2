/*
 * Builds the location texts from ids by joining fixed parts with encoded segments. Small private
 * helpers make the base path of a wall, route, template or competition, and the public functions
 * append a page's suffix or an optional query to it. Nothing is looked up or checked here: an
 * empty id simply gives an empty segment.
 */
#include "core/router/locations.h"

#include <QUrl>

#include "platform/router/route_state.h"

namespace dorv::core {

namespace {

// An absent value gives the bare path, while a present but empty one still becomes a parameter.
// The value is handed over unencoded, since encoding it here too would encode it twice.
QString withQuery(const QString& path, const QString& name, const std::optional<QString>& value) {
  if (!value) return path;
  return platform::router::buildLocation(path, {{name, *value}});
}

QString wallPath(const QString& wallId) { return QStringLiteral("/walls/") + locationSegment(wallId); }

// Each id is encoded on its own before joining, so a slash inside one cannot shift the boundary
// between them: wall "a/b" and route "r 1" give "/walls/a%2Fb/route/r%201".
QString routePath(const RouteKey& route) {
  return wallPath(route.wallId) + QStringLiteral("/route/") + locationSegment(route.routeId);
}

QString templatePath(const QString& wallId, const QString& templateId) {
  return wallPath(wallId) + QStringLiteral("/generator/") + locationSegment(templateId);
}

QString competitionPath(const QString& compId) { return QStringLiteral("/competitions/") + locationSegment(compId); }

}  // namespace

// Encodes the UTF-8 bytes and leaves only ASCII, so the Latin-1 conversion loses nothing: "é"
// becomes "%C3%A9". Pass the raw id exactly once; a second pass would turn "%2F" into "%252F".
QString locationSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

QString wallLocation(const QString& wallId, const std::optional<QString>& tag) {
  return withQuery(wallPath(wallId), QStringLiteral("tag"), tag);
}

QString wallInfoLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/info"); }

QString wallClimbersLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/climbers"); }

// EditWallLoader also hands this location to the edit screen it builds.
QString wallEditLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/edit"); }

QString wallLeaderboardLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/leaderboard"); }

QString wallGeneratorLocation(const QString& wallId) { return wallPath(wallId) + QStringLiteral("/generator"); }

QString templateLocation(const QString& wallId, const QString& templateId) { return templatePath(wallId, templateId); }

QString templateEditLocation(const QString& wallId, const QString& templateId) {
  return templatePath(wallId, templateId) + QStringLiteral("/edit");
}

// Has the form of a template's page with "new" in the place of the id, so the order of the route
// table decides which page opens.
QString newTemplateLocation(const QString& wallId) { return wallGeneratorLocation(wallId) + QStringLiteral("/new"); }

QString addRouteLocation(const QString& wallId, const std::optional<QString>& sectorId) {
  return withQuery(wallPath(wallId) + QStringLiteral("/add-route"), QStringLiteral("sector"), sectorId);
}

// "/walls/map" has the form of a wall's page as well, with "map" where the id would be.
QString wallsMapLocation(const std::optional<QString>& wallId) {
  return withQuery(QStringLiteral("/walls/map"), QStringLiteral("wall"), wallId);
}

QString routeLocation(const RouteKey& route) { return routePath(route); }

QString routeEditLocation(const RouteKey& route) { return routePath(route) + QStringLiteral("/edit"); }

QString routeSendsLocation(const RouteKey& route) { return routePath(route) + QStringLiteral("/sends"); }

QString userLocation(const QString& uid) { return QStringLiteral("/users/") + locationSegment(uid); }
QString userFollowersLocation(const QString& uid) { return userLocation(uid) + QStringLiteral("/followers"); }
QString userFollowingLocation(const QString& uid) { return userLocation(uid) + QStringLiteral("/following"); }

QString compGateLocation(const QString& compId) { return competitionPath(compId) + QStringLiteral("/gate"); }
QString compLiveLocation(const QString& compId) { return competitionPath(compId) + QStringLiteral("/live"); }
QString compWatchLocation(const QString& compId) { return competitionPath(compId) + QStringLiteral("/watch"); }

// competitionPanelGuard tests for this same prefix as its own literal, so the two must change
// together. Every location built on it falls under that guard, which those under "/competitions"
// do not.
QString compPanelLocation() { return QStringLiteral("/comp-panel"); }
QString compConsoleLocation(const QString& compId) {
  return compPanelLocation() + QLatin1Char('/') + locationSegment(compId);
}
// The draft goes into the query, so a new competition and a continued draft share one path.
QString createCompLocation(const std::optional<QString>& draftId) {
  return withQuery(compPanelLocation() + QStringLiteral("/create"), QStringLiteral("id"), draftId);
}

QString meetupsLocation() { return QStringLiteral("/meetups"); }
// The id is encoded here once; meetupEditLocation builds on the result and must not encode it
// again.
QString meetupLocation(const QString& inviteId) {
  return meetupsLocation() + QLatin1Char('/') + locationSegment(inviteId);
}
QString meetupEditLocation(const QString& inviteId) { return meetupLocation(inviteId) + QStringLiteral("/edit"); }
QString newMeetupLocation() { return meetupsLocation() + QStringLiteral("/new"); }

}  // namespace dorv::core
