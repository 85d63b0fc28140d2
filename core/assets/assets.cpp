/*
 * Resolves asset names against one process-wide folder and loads pixmaps from it.
 */
#include "core/assets/assets.h"

#include <QDir>

namespace dorv::core {

namespace {
QString& directory() {
  static QString dir;
  return dir;
}
}  // namespace

void setAssetDirectory(const QString& dir) { directory() = dir; }

QString assetDirectory() { return directory(); }

QString assetFilePath(const QString& assetPath) {
  QString relative = assetPath;
  // With folder "/b", "assets/images/a.png" becomes "/b/images/a.png".
  if (relative.startsWith(QLatin1String("assets/"))) relative.remove(0, 7);
  return QDir(directory()).filePath(relative);
}

QPixmap loadAssetPixmap(const QString& assetPath) {
  // An empty folder would otherwise make the path relative to the working directory.
  if (directory().isEmpty()) return {};
  return QPixmap(assetFilePath(assetPath));
}

}  // namespace dorv::core
