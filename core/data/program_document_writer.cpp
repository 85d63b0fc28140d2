/*
 * Looks the database up through open_ on each write and forwards the write to it, keeping no
 * pointer between calls. When there is no database, the write fails through its task, as other
 * write errors do.
 */
#include "core/data/program_document_writer.h"

#include <stdexcept>

#include "platform/async/completer.h"
#include "platform/docdb/client/database.h"

namespace dorv::core {

namespace {
// The error travels in the returned task, so a caller meets it on awaiting and not as an exception
// from the call itself.
platform::async::Task<void> notOpen() {
  platform::async::Completer<void> failed;
  failed.completeError(std::make_exception_ptr(std::runtime_error("the program's document database is not open")));
  return failed.future();
}
}  // namespace

ProgramDocumentWriter::ProgramDocumentWriter(std::function<platform::docdb::Database*()> open,
                                             std::function<bool()> isOpen)
    : open_(std::move(open)), isOpen_(std::move(isOpen)) {}

// Plain forwarding (no coroutine frames of their own, so the arguments are used while the caller
// still holds them): the references' tasks carry the writes.
platform::async::Task<void> ProgramDocumentWriter::set(const QString& path, const platform::docdb::Map& data) {
  platform::docdb::Database* db = open_ ? open_() : nullptr;
  return db ? db->doc(path).set(data) : notOpen();
}

platform::async::Task<void> ProgramDocumentWriter::update(const QString& path, const platform::docdb::Map& fields) {
  platform::docdb::Database* db = open_ ? open_() : nullptr;
  return db ? db->doc(path).update(fields) : notOpen();
}

platform::async::Task<void> ProgramDocumentWriter::enableNetwork() {
  // Asks isOpen_ first because calling open_ would create the database just to switch its network
  // on. With none open, the task completes successfully.
  if (!isOpen_ || !isOpen_()) {
    platform::async::Completer<void> nothing;
    nothing.complete();
    return nothing.future();
  }
  platform::docdb::Database* db = open_ ? open_() : nullptr;
  return db ? db->enableNetwork() : notOpen();
}

}  // namespace dorv::core
