#include "features/generator/backend/generator_storage_rules.h"

#include "features/generator/backend/template_photo_url.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::generator {

namespace {

namespace files = platform::backend::files;
using platform::docdb::Document;

bool mayAddTemplatePhoto(const files::StorageRequest& r) {
  // walls/{wallId}/generator/{name}: a file directly in the folder.
  if (r.segments.size() != 4 || r.segments.at(1).isEmpty() || r.segments.at(2) != kTemplatePhotoFolder) return false;
  // Photos are never replaced (viewers cache them as immutable) and never deleted by a client.
  if (r.op != files::StorageOp::Upload || r.uploader) return false;
  if (!r.size || *r.size > kTemplatePhotoMaxBytes || r.contentType != QLatin1String("image/jpeg")) return false;
  // Below a wall that exists and that the caller may read.
  const QString wall = QStringLiteral("walls/") + r.segments.at(1);
  const std::optional<Document>& stored = r.get(wall);
  return stored && r.mayReadDocument(wall);
}

}  // namespace

void addGeneratorStorageRules(files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("walls"), &mayAddTemplatePhoto);
}

}  // namespace dorv::generator
