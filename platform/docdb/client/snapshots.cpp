/*
 * Gives the application its view of a document, replacing server timestamps that are still pending
 * according to the behavior the caller chose. Lookups and whole-document reads share one recursive
 * resolver, which carries the field path along so that earlier values can be found. Equality looks
 * at the stored data before that replacement. Query snapshots with long lists hand them to the
 * global thread pool on destruction, so the destroying thread does not pay for freeing them.
 */
#include "platform/docdb/client/snapshots.h"

#include <QThreadPool>

#include <atomic>

namespace dorv::platform::docdb {

namespace {

Value resolvePending(const Value& v, const FieldPath& path, ServerTimestampBehavior behavior,
                     const QHash<QString, Value>* previous) {
  switch (behavior) {
    case ServerTimestampBehavior::None:
      return Value();
    case ServerTimestampBehavior::Estimate:
      // A pending timestamp is stored as the base plus an estimated time, so base + 1000 comes out
      // as 1000 microseconds.
      return Value(Timestamp{v.toTimestamp().micros - kPendingTimestampBase});
    case ServerTimestampBehavior::Previous: {
      if (!previous) return Value();
      // Earlier values are keyed by canonical field path; a field without one gives a default
      // Value, as does a missing table.
      return previous->value(path.canonical(), Value());
    }
  }
  return Value();
}

// The pending check has to come first, since a pending timestamp is not a map and the next line
// would return it unresolved. Only maps are descended into; other values, arrays included, come
// back unchanged.
Value resolveValue(const Value& v, const FieldPath& path, ServerTimestampBehavior behavior,
                   const QHash<QString, Value>* previous) {
  if (isPendingTimestamp(v)) return resolvePending(v, path, behavior, previous);
  if (v.type() != ValueType::Map) return v;
  Map out;
  const Map& map = v.toMap();
  for (auto it = map.begin(); it != map.end(); ++it)
    out.insert(it.key(), resolveValue(it.value(), path.child(it.key()), behavior, previous));
  return Value(std::move(out));
}

// Each key becomes a path of one segment as it stands, so a key such as "a.b" is not split at its
// dot.
Map resolveMap(const Map& map, ServerTimestampBehavior behavior, const QHash<QString, Value>* previous) {
  Map out;
  for (auto it = map.begin(); it != map.end(); ++it)
    out.insert(it.key(), resolveValue(it.value(), FieldPath(QStringList{it.key()}), behavior, previous));
  return out;
}

}  // namespace

DocumentSnapshot::DocumentSnapshot(QString path, std::optional<LocalDocument> local, bool fromCache)
    : path_(std::move(path)), local_(std::move(local)), fromCache_(fromCache) {}

Map DocumentSnapshot::data(ServerTimestampBehavior behavior) const {
  if (!local_) return {};
  // Only a document with pending writes can hold unresolved server timestamps.
  if (!local_->hasPendingWrites) return local_->document.data;
  return resolveMap(local_->document.data, behavior, local_->previousValues.get());
}

// Nothing is returned when the document or the field is absent. A pending field is present even
// under None, and then holds a default Value.
std::optional<Value> DocumentSnapshot::get(const QString& dottedField, ServerTimestampBehavior behavior) const {
  if (!local_) return std::nullopt;
  const FieldPath path = FieldPath::fromDotted(dottedField);
  std::optional<Value> v = fieldValue(local_->document.data, path);
  if (!v || !local_->hasPendingWrites) return v;
  return resolveValue(*v, path, behavior, local_->previousValues.get());
}

SnapshotMetadata DocumentSnapshot::metadata() const {
  return SnapshotMetadata{local_ && local_->hasPendingWrites, fromCache_};
}

// Query cursors are built from this, so pending timestamps become estimates. That case never reads
// the earlier values, hence the nullptr.
Document DocumentSnapshot::document() const {
  if (!local_) return Document{path_, {}, {}, {}};
  Document d = local_->document;
  if (local_->hasPendingWrites) d.data = resolveMap(d.data, ServerTimestampBehavior::Estimate, nullptr);
  return d;
}

// Metadata counts too: the same data from the cache and from the server compares unequal.
bool DocumentSnapshot::operator==(const DocumentSnapshot& other) const {
  if (path_ != other.path_ || fromCache_ != other.fromCache_ || exists() != other.exists()) return false;
  if (!local_) return true;
  return local_->hasPendingWrites == other.local_->hasPendingWrites &&
         Value(local_->document.data).identical(Value(other.local_->document.data));
}

namespace {
// Atomic because snapshots may be destroyed on different threads.
std::atomic<qint64> freedOnPool{0};
}  // namespace

// The two list lengths are added and compared with the threshold; below it the members are freed
// here in the usual way.
QuerySnapshot::~QuerySnapshot() {
  if (docs_.size() + changes_.size() < kFreeElsewhere) return;
  QThreadPool* pool = QThreadPool::globalInstance();
  // (At the very end of the process the pool is gone: freed here then.)
  if (!pool) return;
  // The shared pointer keeps the task cheap to copy without copying the lists; its reset on the
  // pool thread is what frees them.
  auto garbage =
      std::make_shared<std::pair<DocumentList, std::vector<DocumentChange>>>(std::move(docs_), std::move(changes_));
  pool->start([garbage = std::move(garbage)]() mutable { garbage.reset(); });
  // Counts lists handed over, which may not have been freed yet.
  ++freedOnPool;
}

qint64 QuerySnapshot::freedElsewhere() { return freedOnPool.load(); }

}  // namespace dorv::platform::docdb
