#include "core/services/orphan_cleanup_service.h"

#include <QHash>
#include <QSet>

#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"

namespace dorv::core {

using platform::async::Task;
using platform::docdb::Database;
using platform::docdb::DocdbError;
using platform::docdb::DocumentSnapshot;
using platform::docdb::ErrorCode;
using platform::docdb::QuerySnapshot;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

// An answer the server did not give: the run must not delete on it.
struct CacheAnswer {};

// A missing or null value is empty; another value its text form.
QString idText(const DocumentSnapshot& doc, const char* field, bool* notText = nullptr) {
  const std::optional<Value> v = doc.get(QString::fromLatin1(field));
  if (!v || v->isNull()) return {};
  if (v->type() == ValueType::String) return v->toString();
  if (notText) *notText = true;
  if (v->type() == ValueType::Integer) return QString::number(v->toInt());
  if (v->type() == ValueType::Double) return QString::number(v->toDouble());
  if (v->type() == ValueType::Boolean) return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v->debugString();
}

Task<QuerySnapshot> serverQuery(platform::docdb::QueryReference query) {
  Task<QuerySnapshot> reading = query.get();
  QuerySnapshot snapshot = co_await reading;
  if (snapshot.metadata().isFromCache) throw CacheAnswer{};
  co_return snapshot;
}

struct Run {
  Database& db;
  // The walls the read of the collection returned: those the user may see.
  QSet<QString> walls;
  // Walls missing from that read, each asked for by id once: a hidden wall of another user is
  // left out of the list but is not gone.
  QHash<QString, bool> wallExists;
  QHash<QString, bool> routeExists;
  int deleted = 0;

  // Only a get that finds no document says a wall is gone; a refused one ("permission-denied")
  // means it exists and the caller may not see it.
  Task<bool> existsWall(QString wallId) {
    if (wallId.isEmpty() || wallId.contains(QLatin1Char('/'))) co_return false;
    if (walls.contains(wallId)) co_return true;
    if (const auto it = wallExists.constFind(wallId); it != wallExists.constEnd()) co_return *it;
    bool exists = true;
    try {
      Task<DocumentSnapshot> reading = db.doc(QStringLiteral("walls/") + wallId).get();
      const DocumentSnapshot wall = co_await reading;
      if (wall.metadata().isFromCache) throw CacheAnswer{};
      exists = wall.exists();
    } catch (const DocdbError& e) {
      if (e.code() != ErrorCode::PermissionDenied) throw;
    }
    wallExists.insert(wallId, exists);
    co_return exists;
  }

  Task<bool> exists(QString wallId, QString routeId) {
    if (wallId.isEmpty() || routeId.isEmpty()) co_return false;
    Task<bool> testing = existsWall(wallId);
    if (!co_await testing) co_return false;
    const QString key = wallId + QLatin1Char('/') + routeId;
    if (const auto it = routeExists.constFind(key); it != routeExists.constEnd()) co_return *it;
    // As for walls: another user's hidden route is refused, not gone, and the scan goes on.
    bool exists = true;
    try {
      Task<DocumentSnapshot> reading =
          db.doc(QStringLiteral("walls/") + wallId + QStringLiteral("/routes/") + routeId).get();
      const DocumentSnapshot route = co_await reading;
      if (route.metadata().isFromCache) throw CacheAnswer{};
      exists = route.exists();
    } catch (const DocdbError& e) {
      if (e.code() != ErrorCode::PermissionDenied) throw;
    }
    routeExists.insert(key, exists);
    co_return exists;
  }

  Task<void> remove(QString path) {
    try {
      Task<void> removing = db.doc(path).remove();
      co_await removing;
      ++deleted;
    } catch (...) {
      // A failed delete is skipped; the next run tries again.
    }
  }

  // Scans 1 and 2: documents of the user whose route is gone.
  Task<void> scanRoutes(QString collection, QString userField, QString uid) {
    try {
      Task<QuerySnapshot> reading = serverQuery(db.collection(collection).where(userField, "==", uid));
      const QuerySnapshot docs = co_await reading;
      for (const DocumentSnapshot& doc : docs.docs()) {
        Task<bool> testing = exists(idText(doc, "wallId"), idText(doc, "routeId"));
        const bool alive = co_await testing;
        if (!alive) {
          Task<void> removing = remove(doc.path());
          co_await removing;
        }
      }
    } catch (const CacheAnswer&) {
      throw;
    } catch (...) {
      // This scan ends; the next still runs.
    }
  }

  // Scan 3: wall favourites whose wall is gone.
  Task<void> scanWalls(QString uid) {
    try {
      Task<QuerySnapshot> reading = serverQuery(db.collection(QStringLiteral("favorites")).where("userId", "==", uid));
      const QuerySnapshot docs = co_await reading;
      for (const DocumentSnapshot& doc : docs.docs()) {
        bool notText = false;
        const QString wallId = idText(doc, "wallId", &notText);
        if (notText) co_return;
        Task<bool> testing = existsWall(wallId);
        if (!co_await testing) {
          Task<void> removing = remove(doc.path());
          co_await removing;
        }
      }
    } catch (const CacheAnswer&) {
      throw;
    } catch (...) {
    }
  }
};

}  // namespace

Task<CleanupResult> OrphanCleanupServiceUser::cleanForUser(QString uid) {
  CleanupResult result;
  uid = uid.trimmed();
  if (uid.isEmpty()) co_return result;
  Run run{db_, {}, {}, {}, 0};
  try {
    Task<QuerySnapshot> reading = serverQuery(db_.collection(QStringLiteral("walls")));
    const QuerySnapshot walls = co_await reading;
    for (const DocumentSnapshot& wall : walls.docs()) run.walls.insert(wall.id());
    Task<void> stats = run.scanRoutes(QStringLiteral("userRouteStats"), QStringLiteral("uid"), uid);
    co_await stats;
    Task<void> routeFavorites = run.scanRoutes(QStringLiteral("routeFavorites"), QStringLiteral("userId"), uid);
    co_await routeFavorites;
    Task<void> wallFavorites = run.scanWalls(uid);
    co_await wallFavorites;
  } catch (const CacheAnswer&) {
    result.skipped = true;
  }
  result.deleted = run.deleted;
  co_return result;
}

}  // namespace dorv::core
