#include "platform/backend/accounts/sqlite_file.h"

namespace dorv::platform::backend::accounts {

std::unique_ptr<sqlite::Database> openSqliteFile(const QString& path) {
  sqlite::OpenOptions options;
  options.threading = sqlite::OpenOptions::Threading::Serialized;
  // foreign_keys lasts only for the connection, so it is set at each open.
  options.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("foreign_keys=ON")};
  return std::make_unique<sqlite::Database>(path, std::move(options));
}

}  // namespace dorv::platform::backend::accounts
