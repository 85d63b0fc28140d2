// A module of the program's own: a shared library beside the program library (in the bundle's
// data/ folder) that is loaded when one of its functions is first needed, so that its libraries
// are not mapped before the first screen. A module that is missing or cannot be loaded is
// reported by error(), never by a crash.
#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <QStringList>

namespace dorv::platform::modules {

// Where modules are looked for: the folder of the library (or program) that holds this code, then
// the build tree's bundle/data for the test programs, which sit in build/<preset>/tests.
QStringList moduleFolders();

class ModuleLibrary {
 public:
  // `name` without prefix or suffix ("dorv_media_audio").
  explicit ModuleLibrary(QString name, QStringList folders = moduleFolders());
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // The exported function, loading the module on the first call; null when the module or the
  // function is missing (error() says which and why). A failed load is not tried again.
  QFunctionPointer resolve(const char* symbol);
  bool isLoaded() const { return library_.isLoaded(); }
  // Empty while nothing failed.
  QString error() const { return error_; }

 private:
  bool load();

  QString name_;
  QStringList folders_;
  QLibrary library_;
  bool tried_ = false;
  QString error_;
};

}  // namespace dorv::platform::modules
