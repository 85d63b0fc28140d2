// The SQLite files of the accounts, the file storage's metadata and the security events, opened the
// one way they share: WAL, foreign keys on, and safe to call from the web server's threads.
#pragma once

#include <QString>
#include <memory>

#include "platform/sqlite/database.h"

namespace dorv::platform::backend::accounts {

// Opens (creating) the file; throws sqlite::Error (a std::runtime_error) when it cannot.
std::unique_ptr<sqlite::Database> openSqliteFile(const QString& path);

}  // namespace dorv::platform::backend::accounts
