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

bool mayWriteWallFile(const files::StorageRequest& r) {
  // walls/{wallId}/{file...}: never the wall's folder itself.
  if (r.segments.size() < 3 || r.segments.at(1).isEmpty()) return false;
  if (!r.uploader || r.isUploader()) return true;
  if (r.segments.at(2) == QLatin1String("generator")) return false;
  const QString wall = QStringLiteral("walls/") + r.segments.at(1);
  if (holds(r.get(wall), QStringLiteral("creatorId"), r.uid)) return true;
  const std::optional<Document>& role = r.get(QStringLiteral("roles/") + r.uid);
  if (holds(role, QStringLiteral("role"), QStringLiteral("admin"))) return true;
  // walls/{wallId}/routes/{routeId}/{file...}
  if (r.segments.size() >= 5 && r.segments.at(2) == QLatin1String("routes") && !r.segments.at(3).isEmpty())
    return holds(r.get(wall + QStringLiteral("/routes/") + r.segments.at(3)), QStringLiteral("creatorId"), r.uid);
  return false;
}

}  // namespace

void addWallsStorageRules(files::StorageRules& rules) { rules.allowWrite(QStringLiteral("walls"), &mayWriteWallFile); }

}  // namespace dorv::walls
