// Replacing a file so that a crash at any moment leaves either the old or the new content.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorv::platform::device {

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`
// (QSaveFile). Returns an empty text on success, else what went wrong. Safe on any thread.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace dorv::platform::device
