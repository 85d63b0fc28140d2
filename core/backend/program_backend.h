// The document database of the running program over its backend: with the embedded backend, the
// server store with every access rule and backend trigger the features registered
// (BackendRegistry) and the in-process transport; with a shared backend server, the connection
// to it (BackendClient::shared). Either way the client with its local cache (its persistent
// queue of pending writes, latency compensation) and the file storage client. Made once, on first
// use after start-up has opened the backend (BackendClient).
#pragma once

#include <functional>

#include <QString>
#include <QUrl>

#include <optional>

#include "platform/async/task.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::backend {
class AccessRules;
}
namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::core {

// The handles of the program's database stack; they live until closeProgramBackend().
struct ProgramBackend {
  platform::auth::AuthClient* auth = nullptr;
  platform::docdb::Database* db = nullptr;
  platform::storage::Storage* storage = nullptr;
  // The backend's web server: the embedded one ("http://127.0.0.1:<port>"), which starts listening
  // when this is first called, or the shared server's.
  std::function<QString()> servicesBaseUrl;
};

// The rules the program's store starts with: every registered feature's.
platform::backend::AccessRules programAccessRules();

// The stack, created in the backend client's folder (BackendClient::clientFolder) on the first
// call; none while start-up has not opened the backend yet.
std::optional<ProgramBackend> openProgramBackend(const QString& dataDirectory);
// The embedded backend's web server address (see ProgramBackend::servicesBaseUrl), without
// creating the stack.
QString programServicesBaseUrl();
// Tells the backend's web server of a desktop sign-in attempt before the browser is opened on its
// relay page, which serves registered attempts only: the embedded one directly, a shared server
// over the program's connection to it.
platform::async::Task<void> registerProgramRelayAttempt(quint16 port, QString state);
// Where a download URL of the program's bucket loads from in this run: the same object on the
// embedded web server's current address (a URL stored by an earlier run names that run's port).
// Any other URL, and every URL while the backend is not open, comes back unchanged.
QUrl programDownloadAddress(const QUrl& url);
// Whether the stack exists now.
bool programBackendIsOpen();
// Ends the stack (the client first, then the server's thread); at the end of the program,
// before the embedded backend goes, after the users of its handles have let go of them.
void closeProgramBackend();

}  // namespace dorv::core
