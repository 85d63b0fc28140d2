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
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/async/completer.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

class CacheWorker;
class LocalCache;
class ClientTransaction;
struct QueryResult;

struct DatabaseSettings {
  QString cacheFile;                       // the local cache's SQLite file
  Transport* transport = nullptr;          // not owned; must outlive the database
  TokenSource* tokenSource = nullptr;      // not owned; nullptr: nobody is ever signed in
  async::Scheduler* scheduler = nullptr;   // nullptr: the default scheduler
  bool cacheOnWorkerThread = true;         // false: cache jobs run inline (tests)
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

 private:
  struct RemoteEntry {
    std::optional<Document> document;
    Timestamp version;
  };
  struct Batch {
    QString key;
    QString uid;
    Timestamp localTime;
    QList<Write> writes;
    async::Completer<void> done;
  };
  struct Listener;
  struct Fill;
  struct ResetApply;

  void ensureUsable() const;
  void onOpened(std::vector<struct PendingBatchRecord> stored);
  void onConnectivity();
  void onUidChanged(const QString& uid);
  void goOffline();
  void goOnline();

  // Local view.
  bool applyRemote(const QString& path, std::optional<Document> document, Timestamp version);
  std::optional<LocalDocument> localView(const QString& path, bool* known) const;
  QSet<QString> pendingPaths() const;
  // Recomputes the listeners the changed documents may affect (except `skip`, already current).
  void refresh(const QSet<QString>& changedPaths, int skip = 0);
  void refreshAll();
  void recompute(Listener& listener);
  // Only the given documents changed: an unlimited query's result is updated in place.
  void recomputeChanged(Listener& listener, const QSet<QString>& changedPaths);
  void persistRemote(std::vector<struct CachedDocument> documents);
  // A large query result: its documents are read in slices, then sorted off the UI thread.
  void installResult(Listener& listener, QueryResult result);
  void startFill(Listener& listener, std::vector<QString> paths);
  void scheduleFillStep(int listenerId, const std::shared_ptr<Fill>& fill);
  void fillStep(int listenerId, const std::weak_ptr<Fill>& fill);
  void postCompute(Listener& listener, const std::shared_ptr<Fill>& fill, std::vector<std::pair<QString, LocalDocument>> candidates);
  void computed(int listenerId, const std::weak_ptr<Fill>& fill, QueryResult result);
  // Replaces the candidates of the changed documents by their current local view.
  void retake(const Listener& listener, std::vector<std::pair<QString, LocalDocument>>& candidates,
              const QSet<QString>& changed) const;

  // Listeners and watches.
  void addListener(std::shared_ptr<Listener> listener);
  void removeListener(int id);
  void loadListenerFromCache(std::shared_ptr<Listener> listener);
  void startWatch(int listenerId);
  async::Task<void> startWatchAsync(int listenerId, quint64 epoch);
  void onWatchEvent(int listenerId, quint64 epoch, const WatchEvent& event);
  // A large full answer of a query watch is taken in over several turns.
  void beginReset(Listener& listener, quint64 epoch, const WatchEvent& event);
  void scheduleResetStep(int listenerId, const std::shared_ptr<ResetApply>& apply);
  void resetStep(int listenerId, const std::weak_ptr<ResetApply>& apply);

  // Writes.
  void pumpWrites();
  async::Task<void> sendBatch(QString key);
  void finishBatch(const QString& key, std::exception_ptr error);
  void applyCommitResponse(const CommitResponse& response);
  // The watch of `l` reported the server's state as of `readTime`: the confirmed writes it has
  // caught up with are its members now, or not. Returns their paths.
  QSet<QString> catchUp(Listener& l, Timestamp readTime);
  // A listener without metadata changes still learns, once the watch has the documents it added,
  // that nothing it shows is pending any more (it heard nothing when they were confirmed).
  void showConfirmed(Listener& l, const QSet<QString>& caughtUp);
  void scheduleRetry();
  async::Task<QString> tokenFor(const QString& uid);
  // Resumes on a later turn of the event loop.
  async::Task<void> nextTurn();

  DatabaseSettings settings_;
  async::Scheduler* scheduler_;
  std::unique_ptr<CacheWorker> worker_;
  // Sorts and diffs large query results; apart from the cache's queue so it never waits for disk work.
  std::unique_ptr<CacheWorker> computeWorker_;
  struct CacheHolder;
  std::shared_ptr<CacheHolder> cache_;  // its cache is used only by jobs on the worker
  bool opened_ = false;
  bool shutDown_ = false;
  bool networkEnabled_ = true;
  bool online_ = false;
  quint64 epoch_ = 1;  // grows on every change of connection or user; stale watch events are dropped
  QString uid_;
  async::Subscription uidSubscription_;
  async::Subscription connectionSubscription_;

  QHash<QString, RemoteEntry> remote_;
  std::deque<Batch> batches_;  // every user's, in order
  QHash<QString, int> pendingByPath_;  // the signed-in user's pending writes per path
  std::map<int, std::shared_ptr<Listener>> listeners_;
  int nextListenerId_ = 1;
  quint64 nextBatch_ = 1;
  bool sending_ = false;
  async::TimerId retryTimer_ = async::kNoTimer;
  std::chrono::milliseconds backoff_{0};
  std::vector<std::function<void()>> whenOpened_;
  // The documents changed meanwhile, for reads that take several turns.
  std::vector<std::weak_ptr<QSet<QString>>> readers_;
};

}  // namespace dorv::platform::docdb
