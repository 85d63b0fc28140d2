// l10n_gen: checks the catalogue sources and writes the catalogue's C++ code.
//
//   l10n_gen --out <folder> <source.json>...
//
// Exits with 1 and names the file and key when a language lacks a key, a text uses a placeholder
// its key does not declare, a plural text lacks the "other" form, or a source is malformed.
// Unchanged files are not rewritten, so that editing one language rebuilds only that language.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringList>
#include <cstdio>

#include "tools/l10n_gen/catalogue.h"
#include "tools/l10n_gen/code_writer.h"

namespace {

bool writeIfChanged(const QString& path, const QByteArray& content) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
  existing.close();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(content);
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString outDir;
  if (args.size() >= 2 && args.first() == QLatin1String("--out")) {
    outDir = args.at(1);
    args = args.mid(2);
  }
  if (outDir.isEmpty() || args.isEmpty()) {
    std::fprintf(stderr, "usage: l10n_gen --out <folder> <source.json>...\n");
    return 2;
  }
  try {
    const auto messages = dorv::l10n_gen::loadCatalogue(args);
    const auto files = dorv::l10n_gen::generateCode(messages);
    if (!QDir().mkpath(outDir)) {
      std::fprintf(stderr, "l10n_gen: cannot create %s\n", qPrintable(outDir));
      return 1;
    }
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (!writeIfChanged(outDir + QLatin1Char('/') + it.key(), it.value().toUtf8())) {
        std::fprintf(stderr, "l10n_gen: cannot write %s\n", qPrintable(it.key()));
        return 1;
      }
    }
  } catch (const dorv::l10n_gen::CatalogueError& error) {
    std::fprintf(stderr, "l10n_gen: error: %s\n", error.what());
    return 1;
  }
  return 0;
}
