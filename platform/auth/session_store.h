// The signed-in session kept across restarts in one file that only the user may read (0600).
// Tokens are stored there and nowhere else: never logged, never shown.
#pragma once

#include "platform/auth/user.h"

#include <QString>

#include <optional>

namespace dorv::platform::auth {

struct StoredSession {
  User user;
  QString idToken;
  QString refreshToken;
  qint64 expiresAtMs = 0;
};

class SessionStore {
 public:
  explicit SessionStore(QString path) : path_(std::move(path)) {}
  // None when there is no file or it cannot be read as a session.
  std::optional<StoredSession> load() const;
  // False when the file could not be written.
  bool save(const StoredSession& session) const;
  void clear() const;
  const QString& path() const { return path_; }

 private:
  QString path_;
};

}  // namespace dorv::platform::auth
