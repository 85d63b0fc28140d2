#include "core/data/database_document_writer.h"

#include "platform/docdb/client/database.h"

namespace dorv::core {

// Plain forwarding (no coroutine frames of their own): the references' tasks carry the writes.
platform::async::Task<void> DatabaseDocumentWriter::set(const QString& path, const platform::docdb::Map& data) {
  return db_.doc(path).set(data);
}

platform::async::Task<void> DatabaseDocumentWriter::update(const QString& path, const platform::docdb::Map& fields) {
  return db_.doc(path).update(fields);
}

platform::async::Task<void> DatabaseDocumentWriter::enableNetwork() { return db_.enableNetwork(); }

}  // namespace dorv::core
