// The client's local cache in its own SQLite file: documents as the server last showed them (also
// documents known to be missing), the result membership of queries that listened before (so a
// restarted client answers a listener from a few rows instead of a whole collection), and the queue
// of pending writes of every user, in the order they were made.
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
  std::vector<Document> documents;  // matching, ordered and limited
  std::vector<Timestamp> versions;  // the cached version of each of `documents`
  std::vector<CachedDocument> extra;  // the cached state of the extra paths asked for
  bool targetKnown = false;            // the query listened before and its membership is cached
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

  // The cached documents of a query: for a query that listened before its remembered members plus
  // every cached document changed since, otherwise every cached document of the collection(s).
  // `extraPaths` (documents with pending writes) come back as they are cached, matching or not.
  CachedQueryResult runQuery(const Query& query, const QStringList& extraPaths);
  // The server's full membership of a query, or the change of it.
  void resetTarget(const QString& targetId, const QStringList& paths);
  void updateTarget(const QString& targetId, const QStringList& added, const QStringList& removed);
  // How many documents the last runQuery decoded (tests check a known target reads few).
  qint64 lastQueryRowsRead() const;

  void addBatch(const PendingBatchRecord& batch);
  void removeBatch(const QString& key);
  // Every user's pending batches in the order they were made.
  std::vector<PendingBatchRecord> batches();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::docdb
