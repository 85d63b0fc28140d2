// What the data services (presence, crash reports, analytics, security events, the network
// switch) need of the backend clients and of the device, behind small interfaces: the start-up
// sequence fills the process's DataBackend with the real clients, tests hand fakes to the
// services they construct.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/auth/user.h"
#include "platform/docdb/value.h"

namespace dorv::platform::device {
class AppLifecycle;
}

namespace dorv::core {

// The signed-in state of the authentication client.
class AuthSource {
 public:
  virtual ~AuthSource() = default;
  virtual std::optional<platform::auth::User> currentUser() const = 0;
  // Sign-in and sign-out (a change of the signed-in uid); each listener first gets the current
  // user. Broadcast.
  virtual platform::async::Stream<std::optional<platform::auth::User>> authStateChanges() const = 0;
  // The signed-in user's ID token; none while signed out.
  virtual platform::async::Task<std::optional<QString>> idToken() = 0;
};

// The writes the services make, as the document database client performs them. Failures are
// the database's DocdbError with its code ("permission-denied", "not-found", ...).
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  // A plain set: the document becomes exactly `data`.
  virtual platform::async::Task<void> set(const QString& path, const platform::docdb::Map& data) = 0;
  // Dotted field paths; fails "not-found" when the document does not exist.
  virtual platform::async::Task<void> update(const QString& path, const platform::docdb::Map& fields) = 0;
  virtual platform::async::Task<void> enableNetwork() = 0;
};

struct DataBackend {
  std::shared_ptr<AuthSource> auth;
  std::shared_ptr<DocumentWriter> documents;
  std::shared_ptr<platform::device::AppLifecycle> lifecycle;

  // The clients of this process, set once by the start-up sequence before the services start.
  static DataBackend& process();
};

}  // namespace dorv::core
