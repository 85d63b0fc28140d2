/*
 * Splits a trimmed text at its dots into three numbers at most: "1.12.25" gives 1, 12, 25 and
 * "2.x" gives 2, 0, 0.
 */
#include "core/updater/version.h"

#include <QStringList>

namespace dorv::core {

VersionNumber parseVersion(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  qint64 values[3] = {0, 0, 0};
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    const qint64 v = parts[i].toLongLong(&ok);
    values[i] = ok ? v : 0;
  }
  return {values[0], values[1], values[2]};
}

}  // namespace dorv::core
