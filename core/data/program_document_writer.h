// The program's document database as the data services' DocumentWriter, opened on the first write
// that needs it: presence marks the signed-in user through it, while a start on the sign-in screen
// (no user, so no write) still opens no database.
#pragma once

#include <functional>

#include "core/data/data_backend.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

class ProgramDocumentWriter final : public DocumentWriter {
 public:
  // `open` gives the program's database, opening it when needed (null when it cannot be opened);
  // `isOpen` tells whether it exists already.
  ProgramDocumentWriter(std::function<platform::docdb::Database*()> open, std::function<bool()> isOpen);
  platform::async::Task<void> set(const QString& path, const platform::docdb::Map& data) override;
  platform::async::Task<void> update(const QString& path, const platform::docdb::Map& fields) override;
  // Only a database that exists has a network to enable; one opened later starts with it on.
  platform::async::Task<void> enableNetwork() override;

 private:
  std::function<platform::docdb::Database*()> open_;
  std::function<bool()> isOpen_;
};

}  // namespace dorv::core
