// Files that only the user may read (signing keys, sessions): created with mode 0600 and replaced
// atomically, so that a crash never leaves half a key behind.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorv::platform::backend::accounts {

// Writes `data` to `path` through a temporary file created with owner-only permissions, then
// renames it over the target. Returns false when any step fails (the target is then unchanged).
bool writePrivateFile(const QString& path, const QByteArray& data);

// Narrows an existing file to owner read/write when its permissions are wider.
void restrictToOwner(const QString& path);

}  // namespace dorv::platform::backend::accounts
