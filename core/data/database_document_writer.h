// The document database client as the data services' DocumentWriter.
#pragma once

#include "core/data/data_backend.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

class DatabaseDocumentWriter final : public DocumentWriter {
 public:
  // The database must outlive this object.
  explicit DatabaseDocumentWriter(const platform::docdb::Database& db) : db_(db) {}
  platform::async::Task<void> set(const QString& path, const platform::docdb::Map& data) override;
  platform::async::Task<void> update(const QString& path, const platform::docdb::Map& fields) override;
  platform::async::Task<void> enableNetwork() override;

 private:
  const platform::docdb::Database& db_;
};

}  // namespace dorv::core
