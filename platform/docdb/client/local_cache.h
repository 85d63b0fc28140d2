// The client's local cache in its own SQLite file: documents as the server last showed them (also
// documents known to be missing), the result membership of queries that listened before, and the
// queue of pending writes of every user, in the order they were made.
//
// Documents are kept as the server store keeps them: with their parent collection, an
// order-preserving path key and a key column per field that a query filtered or ordered on, plus a
// side table of array elements, and an index per query shape. A query is answered through the same
// query-to-SQL translation as the server's (query_sql.h), so that SQLite applies its filters, order
// and limit and only the rows it returns are read; a query shape never seen before adds its key
// columns and index once.
//
// Every call runs on the calling thread; the client keeps one cache on its worker thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/docdb/document.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

struct CachedDocument {
  QString path;
  std::optional<Document> document;  // nothing: known to be missing
  Timestamp version;                 // the server time the state was read at
};

struct PendingBatchRecord {
  QString key;  // unique, made by the client
  QString uid;  // the user who made the writes; they are only ever sent under this user
  Timestamp localTime;
  QList<Write> writes;
};

struct CachedQueryResult {
  std::vector<Document> documents;    // matching, ordered, at most the limit plus the overlays
  std::vector<Timestamp> versions;    // the cached version of each of `documents`
  std::vector<CachedDocument> extra;  // the cached state of the extra paths asked for
  bool targetKnown = false;           // the query listened before and its membership is cached
};

class LocalCache {
 public:
  // Opens or creates the cache; "unavailable" when the file cannot be opened.
  explicit LocalCache(const QString& filePath);
  ~LocalCache();
  LocalCache(const LocalCache&) = delete;
  LocalCache& operator=(const LocalCache&) = delete;

  std::optional<CachedDocument> document(const QString& path);
  std::vector<CachedDocument> documents(const QStringList& paths);
  // Stores each state unless the cache holds a newer one.
  void putDocuments(const std::vector<CachedDocument>& documents);

  // The cached documents of a query, matching, ordered and limited: for a query that listened before
  // among its remembered members and the documents changed since, otherwise among every cached
  // document of the collection(s). `overlays` documents with pending writes may leave the local
  // result, so a limited query reads that many more. `extraPaths` (documents with pending writes)
  // come back as they are cached, matching or not.
  CachedQueryResult runQuery(const Query& query, const QStringList& extraPaths, qsizetype overlays);
  // The server's full membership of a query, or the change of it.
  void resetTarget(const QString& targetId, const QStringList& paths);
  void updateTarget(const QString& targetId, const QStringList& added, const QStringList& removed);
  // How many documents the last runQuery decoded (tests check that a query reads what it returns).
  qint64 lastQueryRowsRead() const;
  // The writes of the cache's sequence counter so far: one per stored batch of documents.
  qint64 sequenceWrites() const;
  // Rows SQLite stepped through in full scans of a table during the last runQuery (0 when an index
  // served it).
  qint64 lastQueryFullScanSteps() const;

  void addBatch(const PendingBatchRecord& batch);
  void removeBatch(const QString& key);
  // Every user's pending batches in the order they were made.
  std::vector<PendingBatchRecord> batches();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::docdb
