// Writes collected and committed together: all of them or none.
#pragma once

#include <QList>
#include <memory>

#include "platform/async/task.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

class WriteBatch {
 public:
  explicit WriteBatch(std::shared_ptr<SyncEngine> engine) : engine_(std::move(engine)) {}

  WriteBatch& set(const DocumentReference& reference, const Map& data, const SetOptions& options = {});
  WriteBatch& update(const DocumentReference& reference, const Map& dottedFields);
  WriteBatch& remove(const DocumentReference& reference);

  // Shows the writes at once and ends when the server has confirmed them (at most 500 writes).
  async::Task<void> commit();

 private:
  std::shared_ptr<SyncEngine> engine_;
  QList<Write> writes_;
};

// The write of set() with its options.
Write makeSetWrite(const QString& path, const Map& data, const SetOptions& options);

}  // namespace dorv::platform::docdb
