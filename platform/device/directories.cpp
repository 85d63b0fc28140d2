#include "platform/device/directories.h"

#include "platform/device/device_errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace dorv::platform::device {

namespace {

QString ensured(const QString& path) {
  if (!path.isEmpty()) QDir().mkpath(path);
  return path;
}

QString standard(QStandardPaths::StandardLocation location) {
  return ensured(QStandardPaths::writableLocation(location));
}

// Below DORV_DATA_DIR when it is set, else none.
std::optional<FolderDirectories> overridden() {
  const QString root = qEnvironmentVariable("DORV_DATA_DIR");
  if (root.isEmpty()) return std::nullopt;
  return FolderDirectories(root);
}

}  // namespace

QString dataDirectory() {
  QString path = qEnvironmentVariable("DORV_DATA_DIR");
  if (path.isEmpty()) path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (path.isEmpty()) return path;
  // It holds the user's documents, download tokens and sign-in identities: for its owner only,
  // also when an earlier start made it with a wider mode.
  QDir().mkpath(path);
#ifndef _WIN32
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
  return path;
}

QString SystemDirectories::documents() const {
  if (auto o = overridden()) return o->documents();
  return standard(QStandardPaths::DocumentsLocation);
}

QString SystemDirectories::applicationSupport() const {
  if (auto o = overridden()) return o->applicationSupport();
  return standard(QStandardPaths::AppDataLocation);
}

QString SystemDirectories::temporary() const {
  if (auto o = overridden()) return o->temporary();
  const QString data = dataDirectory();
  if (data.isEmpty()) return standard(QStandardPaths::TempLocation);
  return ensured(data + QStringLiteral("/tmp"));
}

QString SystemDirectories::downloads() const {
  if (auto o = overridden()) return o->downloads();
  return standard(QStandardPaths::DownloadLocation);
}

QString SystemDirectories::externalStorage() const {
  throw UnsupportedError("external storage is not available on this platform");
}

QString FolderDirectories::documents() const { return ensured(root_ + QStringLiteral("/documents")); }
QString FolderDirectories::applicationSupport() const { return ensured(root_ + QStringLiteral("/support")); }
QString FolderDirectories::temporary() const { return ensured(root_ + QStringLiteral("/tmp")); }
QString FolderDirectories::downloads() const { return ensured(root_ + QStringLiteral("/downloads")); }
QString FolderDirectories::externalStorage() const {
  throw UnsupportedError("external storage is not available on this platform");
}

namespace {
// The canonical form of an existing folder, with its separator: "/data/tmp/".
QString folderPrefix(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}
}  // namespace

int clearTemporaryFolder(const Directories& directories) {
  const QString folder = directories.temporary();
  if (folderPrefix(folder).isEmpty()) return 0;
  int removed = 0;
  // Links are removed as links, never followed out of the folder.
  QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (QFile::remove(it.next())) ++removed;
  return removed;
}

bool removeTemporaryFile(const Directories& directories, const QString& path) {
  const QString prefix = folderPrefix(directories.temporary());
  const QFileInfo file(path);
  if (prefix.isEmpty() || path.isEmpty() || !file.exists() || file.isDir()) return false;
  // The folder the file is in, resolved: "tmp/../photo.jpg" or a linked folder does not count.
  const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath() + QLatin1Char('/');
  if (!parent.startsWith(prefix)) return false;
  return QFile::remove(file.absoluteFilePath());
}

}  // namespace dorv::platform::device
