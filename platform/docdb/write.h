// One write of a batch (set, set with merge, update, delete, or a verification of a read version)
// and how it turns a document's fields into new fields, field transforms included.
#pragma once

#include <QList>
#include <optional>
#include <utility>

#include "platform/docdb/field_path.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/value.h"

namespace dorv::platform::docdb {

// A condition on the document before a write; a failed condition fails the whole batch:
// exists=true "not-found", exists=false "already-exists", a different update time "failed-precondition".
struct Precondition {
  std::optional<bool> exists;
  std::optional<Timestamp> updateTime;
  bool isNone() const { return !exists && !updateTime; }
};

enum class WriteKind { Set, Update, Delete, Verify };
enum class MergeMode { None, All, Fields };

struct Write {
  WriteKind kind = WriteKind::Set;
  QString path;
  Map data;                                    // set: the fields
  MergeMode merge = MergeMode::None;           // set
  QList<FieldPath> mergeFields;                // set with MergeMode::Fields
  QList<std::pair<FieldPath, Value>> updates;  // update
  Precondition precondition;

  static Write set(const QString& path, Map data);
  static Write setMerge(const QString& path, Map data);
  static Write setMergeFields(const QString& path, Map data, QList<FieldPath> fields);
  // Keys are dotted field paths ("stats.count").
  static Write update(const QString& path, const Map& dottedFields);
  static Write update(const QString& path, QList<std::pair<FieldPath, Value>> fields);
  static Write remove(const QString& path);
  static Write verify(const QString& path, Precondition precondition);
};

struct CommitResult {
  Timestamp commitTime;
  QList<Timestamp> updateTimes;  // one per write, in order
};

// Refuses malformed writes with "invalid-argument": bad paths; transforms inside arrays (maps inside
// arrays included); a delete anywhere but as the value of an update's field path, inside a merge, or
// as the value of a listed merge field; update paths or merge fields that overlap; merge fields
// missing from the data; an update that requires the document to be missing. The client and the
// store both call it, so a refused write is never queued nor stored.
void validateWrite(const Write& write);

// The document's fields after the write (nothing for a delete), given the fields before (nothing when
// missing). Server timestamps take `commitTime`. Preconditions are the caller's to check.
std::optional<Map> applyWrite(const Write& write, const std::optional<Map>& before, Timestamp commitTime);

// At most this many writes in one batch or transaction.
inline constexpr int kMaxBatchWrites = 500;

}  // namespace dorv::platform::docdb
