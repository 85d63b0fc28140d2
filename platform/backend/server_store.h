// The authoritative document store of the embedded backend, in its own SQLite file (WAL), or of
// several server processes in one PostgreSQL database (store/postgres_engine: the engines differ
// only in store/sql_engine and docdb::SqlDialect; what is said of SQLite below holds for both
// unless told otherwise).
//
// Layout: one table per collection id (so a collection-group query reads one table), each row a
// document with its encoded fields, its parent collection path and an order-preserving path key.
// A field that queries filter or order by gets a key column holding its order-preserving key
// (docdb::indexKey: memcmp order is the database's value order, across types), and each query shape
// gets an index over (parent, equality fields, ordering fields, path key). Both are created the
// first time a shape runs (or ahead of time with prepareIndexes), the stand-in for the database's
// index definitions; creating them on a large collection takes a while once (a few tenths of a
// second for 100,000 documents: every row is rewritten with its new keys, then indexed), so a
// server that knows its shapes calls prepareIndexes at start. A write sets only the
// key columns whose value changed, so indexes of untouched fields are left alone. Array elements go
// to a side table per collection for `array-contains(-any)`.
//
// Every call runs on the calling thread; one store object belongs to one thread at a time (no
// global state, no Qt event loop needed). A commit is one SQLite transaction (synchronous=FULL): all
// of a batch and of what the backend triggers write for it, or nothing, durable once commit()
// returns. The triggers run inside that transaction, after the batch's documents are written; the
// change feed is told once it is durable. On PostgreSQL a commit is one SERIALIZABLE transaction
// that, when it meets a concurrent commit of another process, is undone and run again from the
// start (its batch key looked for again), so a batch is never applied twice; its commit time comes
// after the last commit of every process.
//
// The pieces: store/collection_tables (tables, key columns, indexes), docdb/query_sql (a query's
// SQL), store/read_judge (rules applied to reads), store/store_commit (one batch),
// store/committed_batches (the keys of clients' committed batches); this class ties them to the
// change feed and the triggers.
#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backend/access_rules.h"
#include "platform/backend/caller.h"
#include "platform/docdb/document.h"
#include "platform/docdb/query.h"
#include "platform/docdb/transaction.h"
#include "platform/docdb/write.h"

namespace dorv::platform::backend {

using docdb::CommitResult;
using docdb::Query;
using docdb::Write;

struct DocumentChange {
  QString path;
  std::optional<Document> before;  // left empty for a listener that asked for ChangeDetail::After
  std::optional<Document> after;   // nothing after a delete
};

// How much of a commit a change feed listener wants to be told, asked before each commit's report:
// a commit nobody wants and no trigger matches builds no report at all.
enum class ChangeDetail { None, After, BeforeAndAfter };

// One commit as the change feed reports it.
struct ChangeBatch {
  Timestamp commitTime;
  QList<DocumentChange> changes;
  // Commits of other processes may have been missed (the store's connection to a shared database
  // was lost and made again): whoever keeps state from the feed reads it again. No changes then.
  bool gap = false;
};

struct TriggerEvent {
  QString path;
  PathParams params;
  std::optional<Document> before;
  std::optional<Document> after;
  Timestamp commitTime;
  bool byClient = false;  // a client's batch made the change, not the backend's own
  QString callerUid;      // the signed-in client whose batch it was; empty otherwise
};

struct QueryResult {
  std::vector<Document> documents;
  Timestamp readTime;
  QSet<QString> lookedUp;  // the other documents the read rules looked up to judge them
};

// What the last query or count did, for tests and benchmarks that check a query does not scan.
struct QueryStats {
  qint64 rowsRead = 0;       // rows taken from the database
  bool limitInSql = false;   // the limit was applied by the database
  bool countInSql = false;   // the count was answered by the database
  qint64 fullScanSteps = 0;  // rows SQLite stepped through without an index (not counted on PostgreSQL)
  bool sorted = false;       // SQLite had to sort instead of reading an index in order (idem)
  qint64 lookupReads = 0;    // other documents the read rules read (each once per request)
};

// What the last commit told others, for tests that check a commit builds no unwanted documents.
struct CommitStats {
  qint64 reportedDocuments = 0;  // before and after documents put in change batches and trigger events
  qint64 roundTrips = 0;         // requests to the database server it waited for (PostgreSQL)
};

class ServerStore {
 public:
  using Clock = std::function<Timestamp()>;
  using ChangeListener = std::function<void(const ChangeBatch&)>;
  // Asked on the committing thread before each report; an empty interest wants everything.
  using ChangeInterest = std::function<ChangeDetail()>;
  // Runs for a commit that changed a matching document, inside that commit's transaction (it reads
  // the batch's documents as written); its writes through the store with Caller::backendService()
  // become part of the same transaction, and a trigger that throws undoes only its own writes.
  using Trigger = std::function<void(const TriggerEvent&, ServerStore&)>;

  // Opens or creates the store: a SQLite file, or a PostgreSQL database when `location` is a libpq
  // connection URI ("postgresql://..."); "unavailable" when it cannot be opened.
  explicit ServerStore(const QString& location, AccessRules rules = AccessRules::defaults(), Clock clock = {});
  ~ServerStore();
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  AccessRules& rules();
  void addTrigger(const QString& documentPattern, Trigger trigger);
  // How the store's triggers remove files of the file storage with the backend's own rights: the
  // objects at `paths` and every object below each of `folders`. Unset, nothing is removed.
  using FileRemoval = std::function<void(const QStringList& paths, const QStringList& folders)>;
  void setFileRemoval(FileRemoval removal);
  // For triggers: the files go once the commit the trigger runs in is durable, and stay when it
  // is undone or the trigger fails.
  void removeFiles(const QStringList& paths, const QStringList& folders = {});
  quint64 subscribe(ChangeListener listener, ChangeInterest interest = {});
  void unsubscribe(quint64 subscription);

  // The document, or nothing when it does not exist; "permission-denied" when the caller may not read it.
  // `lookedUp` gets the other documents the read rules looked up.
  std::optional<Document> get(const Caller& caller, const QString& documentPath, QSet<QString>* lookedUp = nullptr);
  // Documents the caller may not read are left out before limits, cursors and counts apply.
  QueryResult runQuery(const Caller& caller, const Query& query);
  qint64 count(const Caller& caller, const Query& query);
  // How the database runs a query (its plan, one line a step), the key columns and index of its
  // shape made first: for operators and tests that check the shape's index is used.
  QStringList queryPlan(const Query& query);
  // Creates the key columns and index that a query shape needs, so its first run is fast.
  void prepareIndexes(const Query& query);
  // Applies a batch (at most 500 writes) atomically; returns the commit time and each write's update time.
  // With a batch key (a client's id of one queued batch, at most 128 characters), a batch the caller
  // already committed under that key is not applied again: the first commit's result comes back and
  // `replayed` is set (see store/committed_batches.h). A batch without a key is always applied.
  CommitResult commit(const Caller& caller, const QList<Write>& writes, const QString& batchKey = {},
                      bool* replayed = nullptr);
  // A cache of the documents read rules look up, for one request of the server (valid while the
  // store lives, on its thread), and the judgement of one document under it: the change feed's
  // watches judge the changed documents of one commit with one cache.
  RuleLookups lookups();
  bool canRead(const Caller& caller, const QString& documentPath, const Document* resource, RuleLookups& lookups);
  // Reads through get(), commits through commit(), retried on contention.
  CommitResult runTransaction(const Caller& caller, const std::function<void(docdb::Transaction&)>& body);

  // Commits that other server processes made on a shared database (PostgreSQL), for this store's
  // change feed: the socket to watch for them (-1 on SQLite, or while the database cannot be
  // reached: ask again later), and the reading of what arrived, told to the listeners like this
  // process's own commits, their documents as they are now and without `before`. A lost
  // connection is told as a ChangeBatch::gap.
  bool sharesDatabase() const;
  int remoteCommitSocket();
  void takeRemoteCommits();

  // The server's time: never before the last commit.
  Timestamp now() const;
  const QueryStats& lastQueryStats() const;
  const CommitStats& lastCommitStats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::backend
