// The core of the database client, shared by the database object and every reference made from it.
//
// It keeps the server's copy of the documents it has seen (in memory while needed, and in the local
// cache), the queue of pending writes of every user, and the active listeners. What a listener
// shows is the server's copy with the signed-in user's pending writes applied on top (latency
// compensation). Writes are sent one batch at a time in the order they were made, only while the
// user who made them is signed in; the transport's watches keep listeners current.
//
// All of it runs on the thread that made the database (the UI thread); the cache's disk work runs
// on the cache worker. Work that grows with the size of a query result stays out of any single turn
// of the UI thread: a large answer of the server (or the cache) is taken in a slice per turn, its
// documents are read from the local view a slice per turn, and it is sorted and diffed on the
// compute worker. A listener meanwhile keeps its last snapshot (with local changes applied in
// place) and then gets the finished result, never part of one; documents that changed while it
// was prepared are brought up to date before it is shown.
//
// The pieces: local_view (the server's copy plus the pending overlays), query_view (results, fills,
// recomputation), listener_registry (listeners, watch events, resets), write_queue (batches,
// sending, backoff) and turn_slicer (work spread over turns). This class ties them together: the
// connection, the user, the cache's opening, reads and the public calls.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/async/completer.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/sync_status.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

class CacheAccess;
class CacheWorker;
class ClientTransaction;
class ListenerRegistry;
class LocalView;
class QueryView;
class TurnSlicer;
class WriteQueue;
struct Listener;

struct DatabaseSettings {
  QString cacheFile;                      // the local cache's SQLite file
  Transport* transport = nullptr;         // not owned; must outlive the database
  TokenSource* tokenSource = nullptr;     // not owned; nullptr: nobody is ever signed in
  async::Scheduler* scheduler = nullptr;  // nullptr: the default scheduler
  bool cacheOnWorkerThread = true;        // false: cache jobs run inline (tests)
};

class SyncEngine : public std::enable_shared_from_this<SyncEngine> {
 public:
  explicit SyncEngine(DatabaseSettings settings);
  ~SyncEngine();

  // Opens the cache and loads the pending writes; listeners and writes made before it finishes
  // wait for it.
  void start();
  // Ends every listener and watch; later calls fail "cancelled".
  void shutdown();

  async::Task<DocumentSnapshot> getDocument(QString path, Source source);
  async::Task<QuerySnapshot> getQuery(Query query, Source source);
  async::Task<qint64> count(Query query);
  async::Stream<DocumentSnapshot> watchDocument(QString path, bool includeMetadataChanges);
  async::Stream<QuerySnapshot> watchQuery(Query query, bool includeMetadataChanges);

  // Queues a batch; the task ends when the server confirmed it, or fails with its refusal.
  async::Task<void> write(QList<Write> writes);
  async::Task<void> waitForPendingWrites();
  async::Task<void> setNetworkEnabled(bool enabled);
  async::Task<void> runTransaction(std::function<async::Task<void>(ClientTransaction&)> body, int maxAttempts);

  // For transactions: a server read and a direct commit (not queued).
  async::Task<DocumentResponse> serverGet(const QString& path);
  async::Task<void> commitDirect(const QList<Write>& writes);

  bool isOnline() const;
  async::Scheduler& scheduler() const { return *scheduler_; }
  // How many pending batches the signed-in user has (tests, diagnostics).
  int pendingWriteCount() const;
  // How many query reads (get) had to sort their result (tests, diagnostics): a complete server
  // answer that no pending write overlays is taken in its order.
  qint64 readsSorted() const { return readsSorted_; }
  // Cache reads run on this thread, the worker being idle (a small, limited query).
  qint64 readsHere() const { return readsHere_; }
  // The documents the engine tells its listeners have changed, gathered from now on while the set
  // is held (tests, diagnostics).
  std::shared_ptr<QSet<QString>> watchChanges();

 private:
  void ensureUsable() const;
  void onOpened(std::vector<struct PendingBatchRecord> stored);
  void onConnectivity();
  void onUidChanged(const QString& uid);
  void goOffline();
  void goOnline();

  // What the write queue reports back: a confirmed batch's documents, a batch that left the queue.
  void onConfirmed(const CommitResponse& response);
  void onBatchFinished(const QSet<QString>& paths, bool refused);

  void addListener(std::shared_ptr<Listener> listener);
  void removeListener(int id);
  void loadListenerFromCache(std::shared_ptr<Listener> listener);
  void startWatch(int listenerId);
  async::Task<void> startWatchAsync(int listenerId, quint64 epoch);
  async::Task<QString> tokenFor(const QString& uid);
  // The documents the query covers that have pending writes but no server copy in memory.
  QStringList pendingUnknownTo(const Query& query) const;

  DatabaseSettings settings_;
  async::Scheduler* scheduler_;
  std::unique_ptr<CacheWorker> worker_;
  // Sorts and diffs large query results; apart from the cache's queue so it never waits for disk work.
  std::unique_ptr<CacheWorker> computeWorker_;
  SyncStatus status_;
  qint64 readsSorted_ = 0;
  qint64 readsHere_ = 0;
  async::Subscription uidSubscription_;
  async::Subscription connectionSubscription_;
  std::vector<std::function<void()>> whenOpened_;

  // The pieces, made by start(); see each one's header.
  std::unique_ptr<CacheAccess> cache_;
  std::unique_ptr<TurnSlicer> slicer_;
  std::unique_ptr<WriteQueue> queue_;
  std::unique_ptr<LocalView> view_;
  std::unique_ptr<ListenerRegistry> listeners_;
  std::unique_ptr<QueryView> queries_;
};

}  // namespace dorv::platform::docdb
