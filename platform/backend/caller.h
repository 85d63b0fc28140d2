// Who makes a request to the backend: a signed-in user (from a verified ID token), nobody, or the
// backend itself (triggers and administration, to which client access rules do not apply).
#pragma once

#include <QString>

namespace dorv::platform::backend {

struct Caller {
  QString uid;  // empty when not signed in
  QString email;
  bool emailVerified = false;
  bool backend = false;

  static Caller anonymous() { return Caller{}; }
  static Caller user(const QString& uid, const QString& email = {}, bool emailVerified = false) {
    return Caller{uid, email, emailVerified, false};
  }
  static Caller backendService() { return Caller{{}, {}, false, true}; }

  bool signedIn() const { return !uid.isEmpty(); }
};

}  // namespace dorv::platform::backend
