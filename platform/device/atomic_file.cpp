#include "platform/device/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace dorv::platform::device {

QString writeFileAtomically(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // Never fall back to writing in place: that is exactly the torn file this function avoids.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace dorv::platform::device
