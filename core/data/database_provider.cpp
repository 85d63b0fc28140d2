/*
 * Connects the process's database and storage handles to one lazily opened stack and offers them
 * as providers. Both providers go through ProgramHandles::process(), which connects the set once
 * the embedded backend exists, and disconnect() undoes this at quit. requireDatabase() turns a
 * null handle into an exception.
 */
#include "core/data/database_provider.h"

#include <QCoreApplication>

#include <stdexcept>

#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "platform/device/directories.h"

namespace dorv::core {

namespace {

// One handle of the program's database stack, which it creates on its first read.
template <class T>
OpenedOnFirstUse<T> partOfProgramStack(const QString& dataDirectory, T* ProgramBackend::*part) {
  // Runs on a later read, so it holds its own copy of the directory; a stack that does not open
  // reads as null.
  return OpenedOnFirstUse<T>(std::function<T*()>([dataDirectory, part]() -> T* {
    const std::optional<ProgramBackend> program = openProgramBackend(dataDirectory);
    return program ? (*program).*part : nullptr;
  }));
}

}  // namespace

ProgramHandles::ProgramHandles(DatabaseHandle database, StorageHandle files)
    : db(std::move(database)), storage(std::move(files)), connected_(true) {}

ProgramHandles& ProgramHandles::process() {
  static ProgramHandles handles;
  if (!handles.connected_ && BackendClient::instance()) {
    handles.connected_ = true;
    // Both handles come from the one stack, made on the first read of either.
    const QString dataDirectory = platform::device::dataDirectory();
    handles.db = partOfProgramStack(dataDirectory, &ProgramBackend::db);
    handles.storage = partOfProgramStack(dataDirectory, &ProgramBackend::storage);
    // The stack ends before the embedded backend does.
    static bool followsQuit = false;
    // The flag outlives a disconnect, so connecting again adds no second quit handler. With no
    // application object it stays false, and the next connection tries again.
    if (!followsQuit && QCoreApplication::instance()) {
      followsQuit = true;
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { disconnect(); });
    }
  }
  return handles;
}

void ProgramHandles::disconnect() {
  ProgramHandles& handles = process();
  // Assigning a fresh set also clears connected_, which lets process() connect again. The handles
  // are emptied before the stack they point into is closed.
  handles = ProgramHandles();
  closeProgramBackend();
}

const platform::state::Provider<DatabaseHandle> databaseProvider([](platform::state::Ref&) {
  return ProgramHandles::process().db;
});

const platform::state::Provider<StorageHandle> storageProvider([](platform::state::Ref&) {
  return ProgramHandles::process().storage;
});

platform::docdb::Database& requireDatabase(const DatabaseHandle& db) {
  platform::docdb::Database* database = db.get();
  if (!database) throw std::logic_error("the document database is not available");
  return *database;
}

platform::docdb::Database& requireDatabase(platform::state::Ref& ref) {
  return requireDatabase(ref.watch(databaseProvider));
}

}  // namespace dorv::core
