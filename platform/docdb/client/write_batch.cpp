/*
 * Collects writes in call order and hands them to the engine as one list, which sees none of them
 * before commit().
 */
#include "platform/docdb/client/write_batch.h"

#include "platform/docdb/client/sync_engine.h"

namespace dorv::platform::docdb {

// Named merge fields win over the merge flag: with both set, the result is a setMergeFields write.
Write makeSetWrite(const QString& path, const Map& data, const SetOptions& options) {
  if (!options.mergeFields.isEmpty()) return Write::setMergeFields(path, data, options.mergeFields);
  if (options.merge) return Write::setMerge(path, data);
  return Write::set(path, data);
}

WriteBatch& WriteBatch::set(const DocumentReference& reference, const Map& data, const SetOptions& options) {
  writes_.append(makeSetWrite(reference.path(), data, options));
  return *this;
}

WriteBatch& WriteBatch::update(const DocumentReference& reference, const Map& dottedFields) {
  writes_.append(Write::update(reference.path(), dottedFields));
  return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& reference) {
  writes_.append(Write::remove(reference.path()));
  return *this;
}

// Passes a copy, so the batch keeps its writes and another commit() queues them again.
async::Task<void> WriteBatch::commit() { return engine_->write(writes_); }

}  // namespace dorv::platform::docdb
