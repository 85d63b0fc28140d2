// What reads and listeners deliver: document and query snapshots with their metadata and, for
// queries, the changes since the previous snapshot.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/docdb/client/persistent_list.h"
#include "platform/docdb/document.h"

namespace dorv::platform::docdb {

// Where a read may look: the server when it can be reached, else the cache (default); only the
// server; only the cache.
enum class Source { Default, Server, Cache };

// How a server timestamp that the server has not resolved yet reads: as null (default), as the
// local time of the write, or as the field's value before the write.
enum class ServerTimestampBehavior { None, Estimate, Previous };

struct SnapshotMetadata {
  bool hasPendingWrites = false;  // the data holds local writes the server has not confirmed
  bool isFromCache = false;       // the data may be stale: the server has not answered (yet)
  bool operator==(const SnapshotMetadata&) const = default;
};

// Pending server timestamps are held in local documents as timestamps at or above this base plus
// the local time of the write: they order after every real timestamp, and among themselves by the
// time they were written, which is how local query results sort them.
inline constexpr qint64 kPendingTimestampBase = qint64(1) << 62;
inline bool isPendingTimestamp(const Value& v) {
  return v.type() == ValueType::Timestamp && v.toTimestamp().micros >= kPendingTimestampBase;
}

// A document as the client shows it: the server's copy with the pending writes applied.
struct LocalDocument {
  Document document;
  bool hasPendingWrites = false;
  // For ServerTimestampBehavior::Previous: the value each pending server timestamp replaced,
  // keyed by canonical field path.
  std::shared_ptr<const QHash<QString, Value>> previousValues;
};

class DocumentSnapshot {
 public:
  DocumentSnapshot() = default;
  DocumentSnapshot(QString path, std::optional<LocalDocument> local, bool fromCache);

  const QString& path() const { return path_; }
  QString id() const { return path_.mid(path_.lastIndexOf(QLatin1Char('/')) + 1); }
  bool exists() const { return local_.has_value(); }
  // The fields (empty when the document does not exist).
  Map data(ServerTimestampBehavior behavior = ServerTimestampBehavior::None) const;
  // One field by dotted path; nothing when absent.
  std::optional<Value> get(const QString& dottedField,
                           ServerTimestampBehavior behavior = ServerTimestampBehavior::None) const;
  SnapshotMetadata metadata() const;
  // The document for query cursors (startAfter(snapshot.document())); pending timestamps as estimates.
  Document document() const;
  Timestamp createTime() const { return local_ ? local_->document.createTime : Timestamp{}; }
  Timestamp updateTime() const { return local_ ? local_->document.updateTime : Timestamp{}; }

  // Same data and metadata (for tests and change detection).
  bool operator==(const DocumentSnapshot& other) const;

 private:
  QString path_;
  std::optional<LocalDocument> local_;
  bool fromCache_ = false;
};

struct DocumentChange {
  enum class Type { Added, Modified, Removed };
  Type type = Type::Added;
  DocumentSnapshot document;
  int oldIndex = -1;  // -1 for an added document
  int newIndex = -1;  // -1 for a removed document
};

class QuerySnapshot {
 public:
  // Snapshots share their document list: a listener's next snapshot is its previous list with the
  // changes made to a copy, which leaves the earlier snapshots as they were (see PersistentList).
  using DocumentList = PersistentList<DocumentSnapshot>;

  QuerySnapshot() = default;
  QuerySnapshot(DocumentList docs, std::vector<DocumentChange> changes, SnapshotMetadata metadata)
      : docs_(std::move(docs)), changes_(std::move(changes)), metadata_(metadata) {}
  QuerySnapshot(const QuerySnapshot&) = default;
  QuerySnapshot(QuerySnapshot&&) = default;
  QuerySnapshot& operator=(const QuerySnapshot&) = default;
  QuerySnapshot& operator=(QuerySnapshot&&) = default;
  // A large result (kFreeElsewhere documents and changes or more) is let go on a pool thread:
  // freeing 100,000 documents takes tens of milliseconds the caller (the UI) need not wait.
  ~QuerySnapshot();
  static constexpr size_t kFreeElsewhere = 2000;
  // How many results went to a pool thread to be freed, since the process began (for tests).
  static qint64 freedElsewhere();

  const DocumentList& docs() const { return docs_; }
  qsizetype size() const { return qsizetype(docs_.size()); }
  bool empty() const { return docs_.empty(); }
  // Changes since the listener's previous snapshot, to be applied in order (the first snapshot
  // lists every document as added).
  const std::vector<DocumentChange>& docChanges() const { return changes_; }
  SnapshotMetadata metadata() const { return metadata_; }

 private:
  DocumentList docs_;
  std::vector<DocumentChange> changes_;
  SnapshotMetadata metadata_;
};

}  // namespace dorv::platform::docdb
