// The active listeners of documents and queries, and their watches on the server: what each
// listener's watch says the server holds (the members of a query's result, the documents it has
// caught up with), the watch events taken into the local view and the cache, and a large full
// answer of a query's watch taken in over several turns (until it is all in, the listener keeps its
// last result and its later watch events wait).
//
// Runs on the engine's thread (the UI thread).
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/stream.h"
#include "platform/docdb/client/cache_access.h"
#include "platform/docdb/client/local_query.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/sync_status.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/client/turn_slicer.h"
#include "platform/docdb/query.h"

namespace dorv::platform::docdb {

class LocalView;
class QueryView;
struct QueryFill;
struct ResetApply;

struct Listener {
  int id = 0;
  QString documentPath;
  std::optional<Query> query;
  std::optional<LocalQuery> local;  // the query prepared for local runs
  bool includeMetadata = false;
  std::optional<async::Sink<DocumentSnapshot>> documentSink;
  std::optional<async::Sink<QuerySnapshot>> querySink;

  QSet<QString> members;  // the server's result (or the cache's until the server answers)
  bool cacheLoaded = false;
  // A limited query's cache read stopped at its cap (the limit plus the pending overlays it knew
  // of): more documents may be cached, and the cache is read again once more pending writes cover
  // the query, as each may take a document out of the result or move one past its end.
  bool cacheCapped = false;
  qsizetype cacheOverlays = 0;
  bool refilling = false;
  bool targetKnown = false;  // the cache knew this document or query
  bool current = false;      // the server has answered since the last (re)connect
  WatchId watch = 0;
  // Watches in a row that the server ended "unavailable" (its store was down): each is started
  // again after a short wait, the listener kept.
  int unavailableEnds = 0;
  Timestamp readTime;  // the server's state as of the watch's latest event
  // Documents this client wrote that match the query, confirmed by the server but not yet
  // reported by the watch (the commit's reply comes first), with the commit's time. They count as
  // members until the watch has caught up past that time, so a confirmed write never blinks out
  // of the result; from then on the watch alone says what belongs to it.
  QHash<QString, Timestamp> acknowledged;

  bool emitted = false;
  // The documents of the last snapshot in order, each one's document by path (to find its place by
  // a binary search), and how many of them have pending writes.
  PersistentList<std::pair<QString, LocalDocument>> last;
  QHash<QString, Document> lastByPath;
  qsizetype lastPending = 0;
  // The document list of the last snapshot, kept equal to `last` (nothing: built when next needed).
  std::optional<QuerySnapshot::DocumentList> shown;
  bool shownFromCache = false;
  std::optional<LocalDocument> lastDocument;
  SnapshotMetadata lastMetadata;
  bool shownPending = false;  // the last snapshot delivered had pending writes
  // A result being computed in the background; a full recompute replaces it.
  std::shared_ptr<QueryFill> fill;
  quint64 lastVersion = 0;  // grows whenever `last` or `lastMetadata` change
  // A large full answer of the server being taken in over several turns.
  std::shared_ptr<ResetApply> applying;
};

struct ResetApply {
  std::shared_ptr<const WatchEvent> event;
  quint64 epoch = 0;  // of the watch that sent it
  size_t applied = 0;
  bool diffed = false;  // the documents that left the result are known
  // The members before the answer (a shared copy, untouched by later changes of the listener's)
  // and how far the walk through them for those that left has come.
  QSet<QString> before;
  std::optional<QSet<QString>::const_iterator> diffAt;
  bool othersTold = false;  // the other listeners were told of the changed documents
  QSet<QString> members;
  QSet<QString> changed;
  std::deque<std::pair<quint64, std::shared_ptr<const WatchEvent>>>
      later;  // watch events that came in meanwhile, in order
};

class ListenerRegistry {
 public:
  using Map = std::map<int, std::shared_ptr<Listener>>;

  ListenerRegistry(const SyncStatus& status, Transport& transport, LocalView& view, CacheAccess& cache,
                   TurnSlicer& slicer, std::weak_ptr<void> owner);
  // The query view recomputes what the listeners show; made after the registry.
  void setQueryView(QueryView& queries) { queries_ = &queries; }
  // Starts a listener's watch again after `delay`: one the server ended "unavailable".
  void setWatchAgain(std::function<void(int listenerId, std::chrono::milliseconds delay)> again) {
    watchAgain_ = std::move(again);
  }

  const Map& all() const { return listeners_; }
  // A copy to iterate over while listeners may come and go.
  Map snapshot() const { return listeners_; }
  Listener* find(int id) const;
  bool contains(int id) const { return listeners_.count(id) > 0; }

  int add(std::shared_ptr<Listener> listener);
  void remove(int id);
  // Ends every listener's watch; they are no longer current (connection or user changed).
  void unwatchAll();
  // Ends every listener and watch, closing their streams (shutdown).
  void closeAll();

  // Starts the listener's watch under `token` if it has none.
  void watch(int listenerId, const QString& token, quint64 epoch);
  void onWatchEvent(int listenerId, quint64 epoch, const std::shared_ptr<const WatchEvent>& shared);

  // The watch of `l` reported the server's state as of `readTime`: the confirmed writes it has
  // caught up with are its members now, or not. Returns their paths.
  static QSet<QString> catchUp(Listener& l, Timestamp readTime);

 private:
  void beginReset(Listener& listener, quint64 epoch, const std::shared_ptr<const WatchEvent>& event);
  // One turn's work of a reset; true when it is finished (or no longer wanted).
  bool resetStep(int listenerId, const std::weak_ptr<ResetApply>& apply);

  const SyncStatus& status_;
  Transport& transport_;
  LocalView& view_;
  CacheAccess& cache_;
  TurnSlicer& slicer_;
  std::weak_ptr<void> owner_;
  QueryView* queries_ = nullptr;
  std::function<void(int, std::chrono::milliseconds)> watchAgain_;
  Map listeners_;
  int nextId_ = 1;
};

}  // namespace dorv::platform::docdb
