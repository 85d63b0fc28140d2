// The document database of the running program over the embedded backend: the server store (with
// the access rules and backend triggers of the collections the accounts layer and the data
// services use), the in-process transport, the client with its local cache, and the file storage
// client. Made once, on first use after start-up has opened the embedded backend.
#pragma once

#include <QString>

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::auth {

struct AccountsBackend;

// The rules the program's store starts with.
platform::backend::AccessRules programAccessRules();

// Fills `backend` from the process's BackendClient, creating the database stack in
// `dataDirectory`/backend; false while start-up has not opened the backend yet.
bool connectProgramBackend(AccountsBackend& backend, const QString& dataDirectory);
// Ends the database stack (the client first, then the server's thread) and empties `backend`'s
// handles; at the end of the program, before the embedded backend goes.
void disconnectProgramBackend(AccountsBackend& backend);

}  // namespace dorv::auth
