// Who may read and write which objects of the file storage, by path prefix.
#pragma once

#include <QString>

#include <optional>

namespace dorv::platform::backend::files {

// The signed-in user of a request, or none.
using RequestUid = std::optional<QString>;

// Reading (contents, metadata, lists) needs a signed-in user; a download URL carries its own
// token and does not pass these rules.
bool mayRead(const RequestUid& uid, const QString& path);

// Writing and deleting: a user writes only below their own folders users/{uid}/, invites/{uid}/
// and feedback/{uid}/. Wall and competition files (walls/, competitions/) may be written by any
// signed-in user until the wall and competition rules that check ownership exist. Everything
// else is refused.
bool mayWrite(const RequestUid& uid, const QString& path);

}  // namespace dorv::platform::backend::files
