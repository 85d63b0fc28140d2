/*
 * Names the engine's files in two steps: first as paths under the data folder, then, in resolve,
 * against the program's folder.
 */
#include "host/engine_project.h"

#include <QDir>

namespace dorv::host {

EngineProject EngineProject::forDataFolder(const QString& dataFolder) {
  EngineProject project;
  project.assetsPath = dataFolder + QStringLiteral("/app_assets");
  project.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
#if defined(_WIN32)
  project.applicationLibraryPath = dataFolder + QStringLiteral("/app.dll");
#else
  project.applicationLibraryPath = dataFolder + QStringLiteral("/libapp.so");
#endif
  return project;
}

QString EngineProject::resolve(const QString& programFolder, const QString& relative) {
  // filePath leaves an absolute path as it is; "data/../x" under "/opt" becomes "/opt/x".
  return QDir::cleanPath(QDir(programFolder).filePath(relative));
}

}  // namespace dorv::host
