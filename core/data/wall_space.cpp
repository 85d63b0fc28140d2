/*
 * Builds the wall space's document and collection paths and wraps them as database references.
 * Each nested path extends the one above it, from wall to routes to route to comments, so a change
 * to an outer path carries through to the inner ones. WallSpaceRefs takes its paths from
 * WallSpacePaths and spells out none itself.
 */
#include "core/data/wall_space.h"

#include "platform/docdb/client/database.h"

namespace dorv::core {

// The same source id gives the same wall id each time.
QString newOutdoorId(const QString& sourceId) { return QStringLiteral("o-") + sourceId; }

QString WallSpacePaths::wallDoc(const QString& wallId) { return QStringLiteral("walls/") + wallId; }
QString WallSpacePaths::routesOf(const QString& wallId) { return wallDoc(wallId) + QStringLiteral("/routes"); }
QString WallSpacePaths::routeDoc(const QString& wallId, const QString& routeId) {
  return routesOf(wallId) + QLatin1Char('/') + routeId;
}
// For wall w1 and route r2 this gives walls/w1/routes/r2/comments. Ids go in unescaped, so a slash
// in one would add a path level.
QString WallSpacePaths::commentsOf(const QString& wallId, const QString& routeId) {
  return routeDoc(wallId, routeId) + QStringLiteral("/comments");
}

using platform::docdb::CollectionReference;
using platform::docdb::DocumentReference;

DocumentReference WallSpaceRefs::wallDoc(const Database& db, const QString& wallId) {
  return db.doc(WallSpacePaths::wallDoc(wallId));
}
CollectionReference WallSpaceRefs::routesOf(const Database& db, const QString& wallId) {
  return db.collection(WallSpacePaths::routesOf(wallId));
}
DocumentReference WallSpaceRefs::routeDoc(const Database& db, const QString& wallId, const QString& routeId) {
  return db.doc(WallSpacePaths::routeDoc(wallId, routeId));
}
CollectionReference WallSpaceRefs::commentsOf(const Database& db, const QString& wallId, const QString& routeId) {
  return db.collection(WallSpacePaths::commentsOf(wallId, routeId));
}
// Statistics and favourites are top-level collections, not nested under a wall.
CollectionReference WallSpaceRefs::statsFor(const Database& db) { return db.collection(WallSpacePaths::stats()); }
CollectionReference WallSpaceRefs::favoritesFor(const Database& db) {
  return db.collection(WallSpacePaths::favorites());
}
CollectionReference WallSpaceRefs::routeFavoritesFor(const Database& db) {
  return db.collection(WallSpacePaths::routeFavorites());
}

}  // namespace dorv::core
