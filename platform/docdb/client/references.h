// References the application reads and writes through: documents, collections and queries of one
// database. They are cheap values; each keeps the database's client core alive.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/query.h"

namespace dorv::platform::docdb {

class SyncEngine;
class CollectionReference;

// How set() treats an existing document: replace it (default), merge all given fields (deep), or
// merge only the listed field paths.
struct SetOptions {
  bool merge = false;
  QList<FieldPath> mergeFields;
  static SetOptions mergeAll() { return SetOptions{true, {}}; }
  static SetOptions mergeOnly(const QStringList& dottedFields);
};

class DocumentReference {
 public:
  DocumentReference(std::shared_ptr<SyncEngine> engine, QString path);

  const QString& path() const { return path_; }
  QString id() const;
  CollectionReference parent() const;
  CollectionReference collection(const QString& collectionPath) const;

  async::Task<DocumentSnapshot> get(Source source = Source::Default) const;
  async::Stream<DocumentSnapshot> snapshots(bool includeMetadataChanges = false) const;
  // Each write shows in listeners at once; the task ends when the server has confirmed it.
  async::Task<void> set(const Map& data, const SetOptions& options = {}) const;
  // Keys are dotted field paths; fails "not-found" when the document does not exist.
  async::Task<void> update(const Map& dottedFields) const;
  async::Task<void> remove() const;

  bool operator==(const DocumentReference& other) const { return path_ == other.path_; }

 private:
  std::shared_ptr<SyncEngine> engine_;
  QString path_;
};

class QueryReference {
 public:
  QueryReference(std::shared_ptr<SyncEngine> engine, Query query);

  QueryReference where(const QString& dottedField, const QString& op, const Value& value) const;
  QueryReference where(const FieldPath& field, FilterOp op, const Value& value) const;
  QueryReference orderBy(const QString& dottedField, Direction direction = Direction::Ascending) const;
  QueryReference orderBy(const FieldPath& field, Direction direction = Direction::Ascending) const;
  QueryReference limit(qint64 count) const;
  QueryReference limitToLast(qint64 count) const;
  QueryReference startAt(const Array& values) const;
  QueryReference startAfter(const Array& values) const;
  QueryReference endAt(const Array& values) const;
  QueryReference endBefore(const Array& values) const;
  QueryReference startAt(const DocumentSnapshot& snapshot) const;
  QueryReference startAfter(const DocumentSnapshot& snapshot) const;
  QueryReference endAt(const DocumentSnapshot& snapshot) const;
  QueryReference endBefore(const DocumentSnapshot& snapshot) const;

  const Query& query() const { return query_; }
  async::Task<QuerySnapshot> get(Source source = Source::Default) const;
  async::Stream<QuerySnapshot> snapshots(bool includeMetadataChanges = false) const;
  // The number of matching documents, answered by the server ("unavailable" offline).
  async::Task<qint64> count() const;

 protected:
  std::shared_ptr<SyncEngine> engine_;
  Query query_;
};

class CollectionReference : public QueryReference {
 public:
  CollectionReference(std::shared_ptr<SyncEngine> engine, QString path);

  const QString& path() const { return path_; }
  QString id() const;
  // The document that holds this sub-collection, or nothing for a root collection.
  std::optional<DocumentReference> parent() const;
  // A new document with a database-made id.
  DocumentReference doc() const;
  DocumentReference doc(const QString& documentPath) const;
  // Creates a document with a new id; the task ends when the server has confirmed it.
  async::Task<DocumentReference> add(const Map& data) const;

 private:
  QString path_;
};

}  // namespace dorv::platform::docdb
