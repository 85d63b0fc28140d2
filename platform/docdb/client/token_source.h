// Where the database client gets the caller's identity: the authentication client plugs in an
// implementation; tests use a fixed one. Every request to the server carries the ID token it gives.
#pragma once

#include <QString>

#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {

struct IdToken {
  QString uid;    // empty when nobody is signed in
  QString token;  // empty when nobody is signed in
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The signed-in user's id now, or empty.
  virtual QString currentUid() const = 0;
  // A fresh token of the signed-in user; the uid says whose it is, so a write is never sent with a
  // token of a user who signed in after it was made.
  virtual async::Task<IdToken> idToken() = 0;
  // The uid each time the signed-in user changes (empty on sign-out); a broadcast stream.
  virtual async::Stream<QString> uidChanges() = 0;
};

}  // namespace dorv::platform::docdb
