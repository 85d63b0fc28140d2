// The server store on PostgreSQL (libpq): several server processes on one database.
//
// A commit is one transaction at SERIALIZABLE; a serialization failure, a deadlock or a unique key
// met by a concurrent commit is thrown as SqlRetry (the whole commit runs again; nothing of the
// failed attempt was applied), and a COMMIT whose answer is lost is "unavailable", never retried:
// the client sends the batch again under its key. Reads outside a commit are single statements,
// each on a snapshot of its own. Schema changes (a new collection's tables, a key column, a query
// shape's index) run in short transactions of their own behind a transaction-level advisory lock,
// so that two processes meeting the same new shape at once create it once; each bumps a schema
// version that every commit reads, and rewrites the row every commit writes, so that a commit
// begun before the change fails and runs again with the new columns.
//
// The connection string is given to libpq as it is and never logged; a password in it is refused
// (libpq reads PGPASSWORD or the password file PGPASSFILE names). Statements are prepared once per
// connection, every value bound in binary. A lost connection makes the running call "unavailable";
// the next call outside a transaction connects again.
#pragma once

#include <memory>

#include "platform/backend/store/sql_engine.h"

namespace dorv::platform::backend {

// The engine of a libpq connection URI; "unavailable" when it cannot connect, "invalid-argument"
// when the URI carries a password.
std::unique_ptr<SqlEngine> openPostgresEngine(const QString& connection);

// Whether a libpq connection string names a password (which belongs in the environment or a file).
bool connectionHasPassword(const QString& connection, QString* error = nullptr);

}  // namespace dorv::platform::backend
