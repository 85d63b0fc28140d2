// A temporary data folder for one test: DORV_DATA_DIR points at it while the object lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace dorv::test {

class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};

}  // namespace dorv::test
