#include "features/walls/backend/walls_storage_rules.h"

#include "platform/backend/files/storage_rules.h"

namespace dorv::walls {

namespace {

namespace files = platform::backend::files;
using platform::docdb::Document;
using platform::docdb::Value;

bool holds(const std::optional<Document>& d, const QString& field, const QString& value) {
  return d && d->data.value(field) == Value(value);
}

bool isHidden(const std::optional<Document>& d) { return d && d->data.value(QStringLiteral("hidden")) == Value(true); }

bool isAdministrator(const files::StorageRequest& r) {
  return holds(r.get(QStringLiteral("roles/") + r.uid), QStringLiteral("role"), QStringLiteral("admin"));
}

// A new file goes only below a wall (and a route) the caller may read: a hidden wall is its
// creator's and the administrators', a hidden route its authors', its wall creator's and the
// administrators'. A wall or route not made yet takes the photos its creation uploads first.
bool mayAddBelow(const files::StorageRequest& r) {
  const QString wallPath = QStringLiteral("walls/") + r.segments.at(1);
  const std::optional<Document>& wall = r.get(wallPath);
  const bool wallCreator = holds(wall, QStringLiteral("creatorId"), r.uid);
  if (isHidden(wall) && !wallCreator && !isAdministrator(r)) return false;
  if (r.segments.size() < 5 || r.segments.at(2) != QLatin1String("routes") || r.segments.at(3).isEmpty()) return true;
  const std::optional<Document>& route = r.get(wallPath + QStringLiteral("/routes/") + r.segments.at(3));
  if (!isHidden(route) || wallCreator || holds(route, QStringLiteral("creatorId"), r.uid)) return true;
  const Value coAuthors = route->data.value(QStringLiteral("coAuthorIds"));
  if (coAuthors.type() == platform::docdb::ValueType::Array && coAuthors.toArray().contains(Value(r.uid))) return true;
  return isAdministrator(r);
}

bool mayWriteWallFile(const files::StorageRequest& r) {
  // walls/{wallId}/{file...}: never the wall's folder itself.
  if (r.segments.size() < 3 || r.segments.at(1).isEmpty()) return false;
  // The template photos of walls/{wallId}/generator/ have rules of their own.
  if (r.segments.size() >= 4 && r.segments.at(2) == QLatin1String("generator")) return false;
  // Judged without documents (the early check of an upload), only the folder's form counts.
  if (!r.uploader) return !r.documents || mayAddBelow(r);
  if (r.isUploader()) return true;
  const QString wall = QStringLiteral("walls/") + r.segments.at(1);
  if (holds(r.get(wall), QStringLiteral("creatorId"), r.uid)) return true;
  const std::optional<Document>& role = r.get(QStringLiteral("roles/") + r.uid);
  if (holds(role, QStringLiteral("role"), QStringLiteral("admin"))) return true;
  // walls/{wallId}/routes/{routeId}/{file...}
  if (r.segments.size() >= 5 && r.segments.at(2) == QLatin1String("routes") && !r.segments.at(3).isEmpty())
    return holds(r.get(wall + QStringLiteral("/routes/") + r.segments.at(3)), QStringLiteral("creatorId"), r.uid);
  return false;
}

// A file below walls/{wallId}/ is read (and a folder there listed) by whoever may read the wall,
// one below walls/{wallId}/routes/{routeId}/ only by whoever may also read the route: the store's
// read rules of those documents judge, as they judge a get of them.
bool mayReadWallFile(const files::StorageRequest& r) {
  if (r.segments.size() < 2 || r.segments.at(1).isEmpty()) return false;
  const QString wall = QStringLiteral("walls/") + r.segments.at(1);
  if (!r.mayReadDocument(wall)) return false;
  if (r.segments.size() >= 4 && r.segments.at(2) == QLatin1String("routes") && !r.segments.at(3).isEmpty())
    return r.mayReadDocument(wall + QStringLiteral("/routes/") + r.segments.at(3));
  return true;
}

}  // namespace

void addWallsStorageRules(files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("walls"), &mayWriteWallFile);
  rules.allowRead(QStringLiteral("walls"), &mayReadWallFile);
  // A route's document carries its photos' download URLs to whoever could read it once: hiding the
  // wall or the route must close them as well.
  rules.guardDownloads(QStringLiteral("walls"));
}

}  // namespace dorv::walls
