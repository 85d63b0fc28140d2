// The update document `config/app_version` read from the document database.
#pragma once

#include "core/updater/app_update.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

class DocdbAppVersionSource final : public AppVersionSource {
 public:
  // The database must outlive the source.
  explicit DocdbAppVersionSource(const platform::docdb::Database& database) : database_(&database) {}
  platform::async::Task<std::optional<QVariantMap>> read() override;
  platform::async::Stream<std::optional<QVariantMap>> watch() override;

 private:
  const platform::docdb::Database* database_;
};

}  // namespace dorv::core
