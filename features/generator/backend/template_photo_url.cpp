/*
 * Builds the folder path of a wall's template photos and reads a download address back into such a
 * path. The address counts only if its object path has exactly four segments with this wall and
 * folder in them.
 */
#include "features/generator/backend/template_photo_url.h"

#include <QStringList>
#include <QUrl>

#include "platform/backend/files/object_path.h"

namespace dorv::generator {

namespace {

bool isSegment(const QString& s) {
  return !s.isEmpty() && !s.contains(QLatin1Char('/')) && s != QLatin1String(".") && s != QLatin1String("..");
}

}  // namespace

QString templatePhotoFolder(const QString& wallId) {
  return QStringLiteral("walls/") + wallId + QLatin1Char('/') + kTemplatePhotoFolder;
}

std::optional<QString> templatePhotoPath(const QString& photoUrl, const QString& wallId) {
  if (!isSegment(wallId) || photoUrl.isEmpty()) return std::nullopt;
  const auto parts = platform::backend::files::parseDownloadUrl(QUrl(photoUrl, QUrl::StrictMode));
  if (!parts) return std::nullopt;
  const QStringList segments = parts->path.split(QLatin1Char('/'));
  // For wall "w1", "walls/w1/generator/a.jpg" is accepted; "walls/w1/generator/b/a.jpg" has five
  // segments and "walls/w2/generator/a.jpg" another wall, so both give none.
  if (segments.size() != 4 || segments[0] != QLatin1String("walls") || segments[1] != wallId ||
      segments[2] != kTemplatePhotoFolder || !isSegment(segments[3]))
    return std::nullopt;
  return parts->path;
}

}  // namespace dorv::generator
