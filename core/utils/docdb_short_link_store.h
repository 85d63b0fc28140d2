// The `shortLinks` collection of the document database behind ShortLinkStore.
#pragma once

#include "core/utils/short_links.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

class DocdbShortLinkStore final : public ShortLinkStore {
 public:
  // The database must outlive the store.
  explicit DocdbShortLinkStore(const platform::docdb::Database& database) : database_(&database) {}
  platform::async::Task<std::optional<ShortLinkTarget>> read(const QString& slug) override;
  platform::async::Task<void> merge(const QString& slug, const ShortLinkFields& fields) override;

 private:
  const platform::docdb::Database* database_;
};

}  // namespace dorv::core
