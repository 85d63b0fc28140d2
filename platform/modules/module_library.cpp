/*
 * Finds a module in a list of folders, loads it on first need and looks up functions by name. A
 * lookup goes through load(), which runs its search once and remembers the outcome; the text of
 * the latest failure stays in error_.
 */
#include "platform/modules/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace dorv::platform::modules {

QStringList moduleFolders() {
  QString home;
#if !defined(_WIN32)
  Dl_info info{};
  // Asks the loader which binary holds this function's address, so a library kept apart from the
  // executable finds its own folder.
  if (dladdr(reinterpret_cast<void*>(&moduleFolders), &info) != 0 && info.dli_fname)
    home = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
  QStringList folders;
  if (!home.isEmpty()) {
    folders << home << QDir::cleanPath(home + QStringLiteral("/../bundle/data"));
  }
  if (QCoreApplication::instance()) {
    const QString data = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    // With the program in /app and this library in /app/data, both searches give /app/data, which
    // is then tried once.
    if (!folders.contains(data)) folders << data;
  }
  return folders;
}

ModuleLibrary::ModuleLibrary(QString name, QStringList folders)
    : name_(std::move(name)), folders_(std::move(folders)) {}

bool ModuleLibrary::load() {
  if (tried_) return library_.isLoaded();
  tried_ = true;
  QStringList reasons;
  for (const QString& folder : std::as_const(folders_)) {
    library_.setFileName(QDir(folder).filePath(name_));
    if (library_.load()) return true;
    // Collects the reason per folder, since the next attempt replaces the library's error text.
    reasons << library_.errorString();
  }
  error_ = QStringLiteral("the module %1 cannot be loaded from %2: %3")
               .arg(name_, folders_.join(QStringLiteral(", ")), reasons.join(QStringLiteral("; ")));
  return false;
}

QFunctionPointer ModuleLibrary::resolve(const char* symbol) {
  if (!load()) return nullptr;
  QFunctionPointer fn = library_.resolve(symbol);
  if (!fn) error_ = QStringLiteral("the module %1 has no function %2").arg(name_, QString::fromLatin1(symbol));
  return fn;
}

}  // namespace dorv::platform::modules
