// The application's assets ("assets/images/logo.png"), read from the bundle's asset folder.
#pragma once

#include <QPixmap>
#include <QString>

namespace dorv::core {

// The folder that holds the contents of assets/; start-up sets it from the engine.
void setAssetDirectory(const QString& directory);
QString assetDirectory();
// The file of an asset path as the code names it ("assets/images/logo.png").
QString assetFilePath(const QString& assetPath);
// A null pixmap when the asset cannot be read.
QPixmap loadAssetPixmap(const QString& assetPath);

}  // namespace dorv::core
