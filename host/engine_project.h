// What the engine is told about where the application lives. The paths are relative and are
// resolved against the folder that holds the program, so it runs from any working directory.
#pragma once

#include <QString>
#include <QStringList>

namespace dorv::host {

struct EngineProject {
  QString assetsPath;
  QString icuDataPath;
  QString applicationLibraryPath;
  QString entrypointName;  // empty: the application's default entry point
  QStringList entrypointArguments;
  int engineOptionA = 0;
  int engineOptionB = 0;

  // The project for the data folder `dataFolder` ("data") beside the program.
  static EngineProject forDataFolder(const QString& dataFolder);
  // `relative` resolved against `programFolder`.
  static QString resolve(const QString& programFolder, const QString& relative);
};

}  // namespace dorv::host
