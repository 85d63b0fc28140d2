// What each listener shows: a query's result computed from the local view (matching, ordered,
// limited) with the changes since its last snapshot, recomputed when documents it may show change.
// A few changed documents are applied in place; a large result is read from the local view a slice
// per turn and sorted and diffed on the compute worker (a fill), while the listener keeps its last
// snapshot (local changes applied in place) and then gets the finished result, never part of one.
// Documents that change while a fill is under way are taken again before it is shown.
//
// Runs on the engine's thread (the UI thread); computeQueryResult on any thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/docdb/client/local_query.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/sync_status.h"
#include "platform/docdb/client/turn_slicer.h"

namespace dorv::platform::docdb {

class CacheWorker;
class ListenerRegistry;
class LocalView;
class WriteQueue;
struct Listener;

// From this many candidates a query's result is computed off the UI thread: sorting and diffing
// them takes longer than a turn of the event loop may.
inline constexpr size_t kBackgroundResultSize = 256;

using LocalEntry = std::pair<QString, LocalDocument>;
using LocalEntries = std::vector<LocalEntry>;
using ResultList = PersistentList<LocalEntry>;

// A query listener's next state: the result, the changes since its last snapshot and the snapshot's
// document list. Computed from plain copies, so any thread can do it; everything the listener keeps
// is made here, so that the UI thread only moves it in.
struct QueryResult {
  ResultList next;
  QHash<QString, Document> nextByPath;
  qsizetype pending = 0;  // documents of `next` with pending writes
  std::vector<DocumentChange> changes;
  SnapshotMetadata metadata;
  bool silent = false;  // nothing a listener asked for changed: the state is kept, nothing delivered
  bool sorted = false;  // the candidates came out of order and were sorted
  QuerySnapshot::DocumentList docs;
};

// `forListener` false: a one-off read, which keeps only the snapshot (no `next`, `nextByPath`).
QueryResult computeQueryResult(const LocalQuery& query, LocalEntries candidates, const ResultList& last, bool fromCache,
                               bool includeMetadata, bool emitted, SnapshotMetadata lastMetadata,
                               bool forListener = true);

// A query result computed over several turns: its candidates are read from the local view in
// slices, then sorted and diffed on the compute worker. The documents that change meanwhile are
// noted (and shown in place in the listener's last result where that can be done); a further round
// takes them again before the result is delivered.
struct QueryFill {
  // The documents to read: the members as they were when the fill began (a shared copy, walked in
  // slices without being listed first), then the others the query covers.
  QSet<QString> members;
  QSet<QString>::const_iterator nextMember;
  std::vector<QString> others;
  int rounds = 0;
  quint64 lastVersion = 0;  // the listener's, when the round was posted
  bool frozen = false;      // the listener shows no changes until this round is done
  size_t gathered = 0;
  LocalEntries candidates;
  QSet<QString> dirty;  // documents that changed since the fill began
  bool fromCache = false;
};

class QueryView {
 public:
  QueryView(const SyncStatus& status, ListenerRegistry& listeners, const LocalView& view, const WriteQueue& pending,
            CacheWorker* computeWorker, TurnSlicer& slicer, std::weak_ptr<void> owner);
  void close() { computeWorker_ = nullptr; }
  // Reads a listener's documents from the cache again (pending writes came after a capped answer).
  void setRefill(std::function<void(int listenerId)> refill) { refill_ = std::move(refill); }

  // Recomputes the listeners the changed documents may affect (except `skip`, already current).
  void refresh(const QSet<QString>& changedPaths, int skip = 0);
  void refreshAll();
  void recompute(Listener& listener);
  // Only the given documents changed: an unlimited query's result is updated in place.
  void recomputeChanged(Listener& listener, const QSet<QString>& changedPaths);
  // A listener without metadata changes still learns, once the watch has the documents it added,
  // that nothing it shows is pending any more (it heard nothing when they were confirmed).
  void showConfirmed(Listener& l, const QSet<QString>& caughtUp);
  // The documents that change from now on, collected for a read that takes several turns.
  std::shared_ptr<QSet<QString>> watchChanges();

 private:
  void installResult(Listener& listener, QueryResult result);
  void startFill(Listener& listener, std::vector<QString> others);
  // One turn's reading of a fill; true when it is finished (or no longer wanted).
  bool fillStep(int listenerId, const std::weak_ptr<QueryFill>& fill);
  // Computes the result on the worker from the candidates plus the entries of `base`, without the
  // documents of `drop`, plus `add` (their current local view).
  void postCompute(Listener& listener, const std::shared_ptr<QueryFill>& fill, LocalEntries candidates, ResultList base,
                   QSet<QString> drop, LocalEntries add);
  void computed(int listenerId, const std::weak_ptr<QueryFill>& fill, QueryResult result);
  // The current local view of the changed documents that may belong to the result.
  LocalEntries retake(const Listener& listener, const QSet<QString>& changed) const;
  bool registered(const Listener& l) const;
  void refillIfOverlaid(Listener& l);

  const SyncStatus& status_;
  ListenerRegistry& listeners_;
  const LocalView& view_;
  const WriteQueue& pending_;
  CacheWorker* computeWorker_;
  TurnSlicer& slicer_;
  std::weak_ptr<void> owner_;
  std::function<void(int)> refill_;
  // The documents changed meanwhile, for reads that take several turns.
  std::vector<std::weak_ptr<QSet<QString>>> readers_;
};

}  // namespace dorv::platform::docdb
