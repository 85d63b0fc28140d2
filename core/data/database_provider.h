// The program's document database and file storage as state of the session. Features take their
// handles from these providers, never from another feature; tests give theirs through the
// container's overrides:
//
//   Database& db = core::requireDatabase(ref.watch(core::databaseProvider));
//   ProviderContainer c({core::databaseProvider.overrideWithValue(db_.get())});
//
// By default both are the process's handles (ProgramHandles), which open the program's database
// stack (core/backend/program_backend.h) on their first read, so that a start on the onboarding or
// login screen opens neither.
#pragma once

#include "core/utils/opened_on_first_use.h"
#include "platform/state/provider.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::core {

using DatabaseHandle = OpenedOnFirstUse<platform::docdb::Database>;
using StorageHandle = OpenedOnFirstUse<platform::storage::Storage>;

// The handles of the running program, one set per process. Made empty, the set is pointed at the
// program's database stack (in the data folder's "backend") on the first call of process() after
// start-up has opened the embedded backend, and emptied again, with the stack ended, when the
// program quits (disconnect). Made from given handles (a test's), it keeps them.
class ProgramHandles {
 public:
  ProgramHandles() = default;
  explicit ProgramHandles(DatabaseHandle db, StorageHandle storage = nullptr);

  DatabaseHandle db;
  StorageHandle storage;

  static ProgramHandles& process();
  // Empties the process's handles and ends the database stack, before the embedded backend goes;
  // the next process() after a new start connects them again.
  static void disconnect();

 private:
  bool connected_ = false;
};

// Null while start-up has not opened the backend (and after the end of the program).
extern const platform::state::Provider<DatabaseHandle> databaseProvider;
extern const platform::state::Provider<StorageHandle> storageProvider;

// The handle's database; a missing one is a std::logic_error that says so, not a null pointer.
platform::docdb::Database& requireDatabase(const DatabaseHandle& db);
// The same of databaseProvider, which `ref` watches.
platform::docdb::Database& requireDatabase(platform::state::Ref& ref);

}  // namespace dorv::core
