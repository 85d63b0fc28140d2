/*
 * Handles for documents, collections and queries that hold only a shared SyncEngine and a path or
 * query, and turn calls into engine calls. Navigation cuts or joins path strings and passes the
 * result through a constructor, where ResourcePath parses it. Query refinements build a new Query
 * and wrap it with the same engine. Reads, listeners, counts and writes go straight to the engine,
 * so no document data is kept here.
 */
#include "platform/docdb/client/references.h"

#include "platform/docdb/client/sync_engine.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/path.h"

namespace dorv::platform::docdb {

// Merge is set even for an empty list, which then gives the same options as mergeAll().
SetOptions SetOptions::mergeOnly(const QStringList& dottedFields) {
  SetOptions o;
  o.merge = true;
  for (const QString& f : dottedFields) o.mergeFields.append(FieldPath::fromDotted(f));
  return o;
}

// Paths joined by the other methods also arrive here, so what is stored is the form ResourcePath
// gives back, and operator== compares that form without looking at the engine.
DocumentReference::DocumentReference(std::shared_ptr<SyncEngine> engine, QString path)
    : engine_(std::move(engine)), path_(ResourcePath::document(path).toString()) {}

QString DocumentReference::id() const { return path_.mid(path_.lastIndexOf(QLatin1Char('/')) + 1); }

// Cutting at the last slash drops the document id: "rooms/r1/messages/m1" gives
// "rooms/r1/messages".
CollectionReference DocumentReference::parent() const {
  return CollectionReference(engine_, path_.left(path_.lastIndexOf(QLatin1Char('/'))));
}

CollectionReference DocumentReference::collection(const QString& collectionPath) const {
  return CollectionReference(engine_, path_ + QLatin1Char('/') + collectionPath);
}

async::Task<DocumentSnapshot> DocumentReference::get(Source source) const {
  return engine_->getDocument(path_, source);
}

async::Stream<DocumentSnapshot> DocumentReference::snapshots(bool includeMetadataChanges) const {
  return engine_->watchDocument(path_, includeMetadataChanges);
}

// The engine takes a list of writes; a single set is a list of one, with the options already
// worked into the write.
async::Task<void> DocumentReference::set(const Map& data, const SetOptions& options) const {
  return engine_->write({makeSetWrite(path_, data, options)});
}

async::Task<void> DocumentReference::update(const Map& dottedFields) const {
  return engine_->write({Write::update(path_, dottedFields)});
}

async::Task<void> DocumentReference::remove() const { return engine_->write({Write::remove(path_)}); }

QueryReference::QueryReference(std::shared_ptr<SyncEngine> engine, Query query)
    : engine_(std::move(engine)), query_(std::move(query)) {}

// This and the refinements below leave the current reference as it was and return a new one, so a
// base query can be reused, and a call whose result is dropped has no effect.
QueryReference QueryReference::where(const QString& dottedField, const QString& op, const Value& value) const {
  return QueryReference(engine_, query_.where(dottedField, op, value));
}
QueryReference QueryReference::where(const FieldPath& field, FilterOp op, const Value& value) const {
  return QueryReference(engine_, query_.where(field, op, value));
}
QueryReference QueryReference::orderBy(const QString& dottedField, Direction direction) const {
  return QueryReference(engine_, query_.orderBy(dottedField, direction));
}
QueryReference QueryReference::orderBy(const FieldPath& field, Direction direction) const {
  return QueryReference(engine_, query_.orderBy(field, direction));
}
QueryReference QueryReference::limit(qint64 count) const { return QueryReference(engine_, query_.limit(count)); }
QueryReference QueryReference::limitToLast(qint64 count) const {
  return QueryReference(engine_, query_.limitToLast(count));
}
QueryReference QueryReference::startAt(const Array& values) const {
  return QueryReference(engine_, query_.startAt(values));
}
QueryReference QueryReference::startAfter(const Array& values) const {
  return QueryReference(engine_, query_.startAfter(values));
}
QueryReference QueryReference::endAt(const Array& values) const {
  return QueryReference(engine_, query_.endAt(values));
}
QueryReference QueryReference::endBefore(const Array& values) const {
  return QueryReference(engine_, query_.endBefore(values));
}
// Cursors made from a snapshot use document(), where pending server timestamps are already
// replaced by their estimates. A snapshot without a document contributes its path and empty data.
QueryReference QueryReference::startAt(const DocumentSnapshot& s) const {
  return QueryReference(engine_, query_.startAt(s.document()));
}
QueryReference QueryReference::startAfter(const DocumentSnapshot& s) const {
  return QueryReference(engine_, query_.startAfter(s.document()));
}
QueryReference QueryReference::endAt(const DocumentSnapshot& s) const {
  return QueryReference(engine_, query_.endAt(s.document()));
}
QueryReference QueryReference::endBefore(const DocumentSnapshot& s) const {
  return QueryReference(engine_, query_.endBefore(s.document()));
}

async::Task<QuerySnapshot> QueryReference::get(Source source) const { return engine_->getQuery(query_, source); }
async::Stream<QuerySnapshot> QueryReference::snapshots(bool includeMetadataChanges) const {
  return engine_->watchQuery(query_, includeMetadataChanges);
}
async::Task<qint64> QueryReference::count() const { return engine_->count(query_); }

// The path is needed twice, first by the base class for its query and then for path_, so it must
// not be moved into the first use.
CollectionReference::CollectionReference(std::shared_ptr<SyncEngine> engine, QString path)
    : QueryReference(engine, Query::collection(path)), path_(ResourcePath::collection(path).toString()) {}

// A root collection has no slash: lastIndexOf gives -1, the cut starts at 0 and the whole path is
// the id.
QString CollectionReference::id() const { return path_.mid(path_.lastIndexOf(QLatin1Char('/')) + 1); }

std::optional<DocumentReference> CollectionReference::parent() const {
  const qsizetype slash = path_.lastIndexOf(QLatin1Char('/'));
  // "rooms" has no slash and so no parent, while "rooms/r1/messages" goes on to give the document
  // "rooms/r1".
  if (slash < 0) return std::nullopt;
  return DocumentReference(engine_, path_.left(slash));
}

// Only a reference is made; the document is not written until set() is called on it.
DocumentReference CollectionReference::doc() const { return doc(newDocumentId()); }

DocumentReference CollectionReference::doc(const QString& documentPath) const {
  return DocumentReference(engine_, path_ + QLatin1Char('/') + documentPath);
}

namespace {
// Both parameters are taken by value so that they live in the coroutine's frame. References could
// dangle once the caller's reference or map is gone while the write is still awaited.
async::Task<DocumentReference> addDocument(DocumentReference reference, Map data) {
  co_await reference.set(data);
  co_return reference;
}
}  // namespace

// The id is picked during this call, so calling add() again for the same data targets a different
// document.
async::Task<DocumentReference> CollectionReference::add(const Map& data) const { return addDocument(doc(), data); }

}  // namespace dorv::platform::docdb
