/*
 * Writes a file through a randomly named temporary one beside it, and narrows the rights of files
 * that already exist.
 */
#include "platform/backend/accounts/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace dorv::platform::backend::accounts {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool writePrivateFile(const QString& path, const QByteArray& data) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return false;
  // Being in the target's own directory keeps the rename within one file system.
  const QString temp = path + QStringLiteral(".tmp-") + QString::number(QRandomGenerator::system()->generate64(), 16);
  {
    QFile file(temp);
    // NewOnly with explicit permissions: the file never exists with wider rights, not even briefly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) return false;
    if (file.write(data) != data.size() || !file.flush()) {
      file.close();
      QFile::remove(temp);
      return false;
    }
    file.close();
  }
  QFile::remove(path);
  if (!QFile::rename(temp, path)) {
    QFile::remove(temp);
    return false;
  }
  return true;
}

void restrictToOwner(const QString& path) {
  QFile file(path);
  // Qt on Unix reports the current user's rights under the User flags as well as the Owner flags,
  // so those two do not count as too wide.
  if (file.exists() && (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)))
    file.setPermissions(kOwnerOnly);
}

}  // namespace dorv::platform::backend::accounts
