// The shared paths of the wall space: walls, their routes and the routes' comments, the
// statistics and the favourites, and the id of a wall that stands for an outdoor area.
//
//   auto route = WallSpaceRefs::routeDoc(db, wallId, routeId);      // walls/{wallId}/routes/{routeId}
#pragma once

#include <QString>

#include "platform/docdb/client/references.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

// The id of a wall document for an outdoor area: "o-" followed by the source id.
QString newOutdoorId(const QString& sourceId);

struct WallSpacePaths {
  static QString wallDoc(const QString& wallId);
  static QString routesOf(const QString& wallId);
  static QString routeDoc(const QString& wallId, const QString& routeId);
  static QString commentsOf(const QString& wallId, const QString& routeId);
  static QString stats() { return QStringLiteral("userRouteStats"); }
  static QString favorites() { return QStringLiteral("favorites"); }
  static QString routeFavorites() { return QStringLiteral("routeFavorites"); }
};

// The same paths as references of a database.
struct WallSpaceRefs {
  using Database = platform::docdb::Database;
  static platform::docdb::DocumentReference wallDoc(const Database& db, const QString& wallId);
  static platform::docdb::CollectionReference routesOf(const Database& db, const QString& wallId);
  static platform::docdb::DocumentReference routeDoc(const Database& db, const QString& wallId, const QString& routeId);
  static platform::docdb::CollectionReference commentsOf(const Database& db, const QString& wallId,
                                                         const QString& routeId);
  static platform::docdb::CollectionReference statsFor(const Database& db);
  static platform::docdb::CollectionReference favoritesFor(const Database& db);
  static platform::docdb::CollectionReference routeFavoritesFor(const Database& db);
};

}  // namespace dorv::core
