#include "platform/docdb/client/sync_engine.h"

#include <QDebug>
#include <QUuid>

#include "platform/docdb/client/cache_worker.h"
#include "platform/docdb/client/client_transaction.h"
#include "platform/docdb/client/local_cache.h"
#include "platform/docdb/client/local_query.h"
#include "platform/docdb/error.h"
#include "platform/docdb/path.h"

namespace dorv::platform::docdb {

using async::Task;

namespace {

bool isTransient(ErrorCode code) {
  switch (code) {
    case ErrorCode::Unavailable:
    case ErrorCode::DeadlineExceeded:
    case ErrorCode::ResourceExhausted:
    case ErrorCode::Unauthenticated:
    case ErrorCode::Cancelled:
    case ErrorCode::Aborted: return true;
    default: return false;
  }
}

bool isTransientError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return isTransient(e.code());
  } catch (...) {
    // Failures of the token source or the transport itself: try again later.
    return true;
  }
}

bool sameFields(const Map& a, const Map& b) {
  // Copies of one state share their data; only real changes need the deep comparison.
  return a.isSharedWith(b) || Value(a).identical(Value(b));
}

bool sameDocument(const std::optional<Document>& a, const std::optional<Document>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->updateTime == b->updateTime && a->createTime == b->createTime && sameFields(a->data, b->data);
}

bool sameLocal(const LocalDocument& a, const LocalDocument& b) { return sameFields(a.document.data, b.document.data); }

// Records, for each field this write set to its pending server timestamp, the value it replaced.
void collectPrevious(const Map& fields, const FieldPath& prefix, Timestamp marker, const std::optional<Map>& before,
                     std::shared_ptr<const QHash<QString, Value>>& previous) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldPath path = prefix.isEmpty() ? FieldPath(QStringList{it.key()}) : prefix.child(it.key());
    const Value& v = it.value();
    if (v.type() == ValueType::Map) {
      collectPrevious(v.toMap(), path, marker, before, previous);
    } else if (v.type() == ValueType::Timestamp && v.toTimestamp() == marker) {
      const std::optional<Value> old = before ? fieldValue(*before, path) : std::nullopt;
      if (old && isPendingTimestamp(*old)) continue;  // an earlier pending write already recorded it
      auto copy = std::make_shared<QHash<QString, Value>>(previous ? *previous : QHash<QString, Value>());
      if (old)
        copy->insert(path.canonical(), *old);
      else
        copy->remove(path.canonical());
      previous = std::move(copy);
    }
  }
}

// From this many candidates a query listener's result is computed off the UI thread: sorting and
// diffing them takes longer than a turn of the event loop may.
constexpr size_t kBackgroundResultSize = 256;
// How many candidates one turn reads from the local view (a few hash lookups each).
constexpr size_t kGatherSlice = 512;
// How many documents of a server's full answer one turn takes in.
constexpr size_t kApplySlice = 128;
// Rounds of a background result that documents changed during, before it is shown as it is and
// the changes applied on top.
constexpr int kMaxFillRounds = 4;

using Entry = std::pair<QString, LocalDocument>;
using EntryList = std::vector<Entry>;

}  // namespace

// A query listener's next state: the result, the changes since its last snapshot and, when it is to
// be delivered, the snapshot's document list. Computed from plain copies, so any thread can do it.
struct QueryResult {
  EntryList next;
  std::vector<DocumentChange> changes;
  SnapshotMetadata metadata;
  bool silent = false;  // nothing a listener asked for changed: the state is kept, nothing delivered
  std::shared_ptr<QuerySnapshot::DocumentList> docs;
};

namespace {

QueryResult computeQueryResult(const LocalQuery& query, EntryList candidates, const EntryList& last, bool fromCache,
                               bool includeMetadata, bool emitted, SnapshotMetadata lastMetadata) {
  QueryResult r;
  EntryList& next = r.next;
  next.reserve(candidates.size());
  for (Entry& e : candidates)
    if (query.matches(e.second.document)) next.push_back(std::move(e));
  std::sort(next.begin(), next.end(),
            [&](const Entry& a, const Entry& b) { return query.compare(a.second.document, b.second.document) < 0; });
  if (const auto limit = query.query().limitCount(); limit && qint64(next.size()) > *limit) {
    if (query.query().limitType() == LimitType::First)
      next.erase(next.begin() + *limit, next.end());
    else
      next.erase(next.begin(), next.end() - *limit);
  }
  const bool anyPending = std::any_of(next.begin(), next.end(), [](const Entry& e) { return e.second.hasPendingWrites; });
  r.metadata = SnapshotMetadata{anyPending, fromCache};

  // Changes as they apply in order: removals (from the old list), then additions and
  // modifications at their new places.
  std::vector<DocumentChange>& changes = r.changes;
  bool metadataOnly = false;
  if (last.empty()) {
    changes.reserve(next.size());
    for (size_t i = 0; i < next.size(); ++i)
      changes.push_back(DocumentChange{DocumentChange::Type::Added, DocumentSnapshot(next[i].first, next[i].second, fromCache),
                                       -1, int(i)});
  } else {
    QHash<QString, const LocalDocument*> oldByPath;
    for (const auto& [p, d] : last) oldByPath.insert(p, &d);
    QSet<QString> nextPaths;
    for (const auto& [p, d] : next) nextPaths.insert(p);
    QStringList current;
    for (const auto& [p, d] : last) {
      if (nextPaths.contains(p)) {
        current << p;
        continue;
      }
      changes.push_back(DocumentChange{DocumentChange::Type::Removed, DocumentSnapshot(p, *oldByPath.value(p), fromCache),
                                       int(current.size()), -1});
    }
    for (qsizetype i = 0; i < qsizetype(next.size()); ++i) {
      const auto& [p, d] = next[size_t(i)];
      const LocalDocument* old = oldByPath.value(p, nullptr);
      if (!old) {
        current.insert(i, p);
        changes.push_back(DocumentChange{DocumentChange::Type::Added, DocumentSnapshot(p, d, fromCache), -1, int(i)});
        continue;
      }
      const bool dataChanged = !sameLocal(d, *old);
      const bool pendingChanged = d.hasPendingWrites != old->hasPendingWrites;
      if (!dataChanged && !(pendingChanged && includeMetadata)) {
        if (pendingChanged) metadataOnly = true;
        continue;
      }
      const int oldIndex = int(current.indexOf(p));
      current.removeAt(oldIndex);
      current.insert(i, p);
      changes.push_back(DocumentChange{DocumentChange::Type::Modified, DocumentSnapshot(p, d, fromCache), oldIndex, int(i)});
    }
  }
  if (emitted) {
    const bool metadataChanged = r.metadata != lastMetadata || metadataOnly;
    r.silent = changes.empty() && !(includeMetadata && metadataChanged);
  }
  if (!r.silent) {
    r.docs = std::make_shared<QuerySnapshot::DocumentList>();
    r.docs->reserve(next.size());
    for (const auto& [p, d] : next) r.docs->emplace_back(p, d, fromCache);
  }
  return r;
}

// Large containers are freed on the worker: thousands of documents take a while to free.
void letGo(CacheWorker* worker, std::shared_ptr<const void> garbage) {
  if (worker) worker->post([garbage = std::move(garbage)]() mutable { garbage.reset(); });
}

[[noreturn]] void offline(const QString& what) {
  throwError(ErrorCode::Unavailable, QStringLiteral("Failed to %1 because the client is offline.").arg(what));
}

}  // namespace

// The cache is made by the first job on the worker; later jobs find it here.
struct SyncEngine::CacheHolder {
  std::unique_ptr<LocalCache> cache;
};

struct SyncEngine::Listener {
  int id = 0;
  QString documentPath;
  std::optional<Query> query;
  std::optional<LocalQuery> local;  // the query prepared for local runs
  bool includeMetadata = false;
  std::optional<async::Sink<DocumentSnapshot>> documentSink;
  std::optional<async::Sink<QuerySnapshot>> querySink;

  QSet<QString> members;     // the server's result (or the cache's until the server answers)
  bool cacheLoaded = false;
  bool targetKnown = false;  // the cache knew this document or query
  bool current = false;      // the server has answered since the last (re)connect
  WatchId watch = 0;
  Timestamp readTime;        // the server's state as of the watch's latest event
  // Documents this client wrote that match the query, confirmed by the server but not yet
  // reported by the watch (the commit's reply comes first), with the commit's time. They count as
  // members until the watch has caught up past that time, so a confirmed write never blinks out
  // of the result; from then on the watch alone says what belongs to it.
  QHash<QString, Timestamp> acknowledged;

  bool emitted = false;
  std::vector<std::pair<QString, LocalDocument>> last;  // the documents of the last snapshot
  // The document list of the last snapshot, when it still equals `last` (else rebuilt).
  std::shared_ptr<QuerySnapshot::DocumentList> shown;
  bool shownFromCache = false;
  std::optional<LocalDocument> lastDocument;
  SnapshotMetadata lastMetadata;
  bool shownPending = false;  // the last snapshot delivered had pending writes
  // A result being computed in the background; a full recompute replaces it.
  std::shared_ptr<Fill> fill;
  quint64 lastVersion = 0;  // grows whenever `last` or `lastMetadata` change
  // A large full answer of the server being taken in over several turns; until it is, the
  // listener keeps its last result (local changes shown in place) and its later watch events wait.
  std::shared_ptr<ResetApply> applying;
};

struct SyncEngine::ResetApply {
  std::shared_ptr<const WatchEvent> event;
  quint64 epoch = 0;  // of the watch that sent it
  size_t applied = 0;
  bool diffed = false;  // the documents that left the result are known
  QSet<QString> members;
  QSet<QString> changed;
  std::deque<std::pair<quint64, WatchEvent>> later;  // watch events that came in meanwhile, in order
};

// A query result computed over several turns: its candidates are read from the local view in
// slices, then sorted and diffed on the compute worker. The documents that change meanwhile are
// noted (and shown in place in the listener's last result where that can be done); a further round
// takes them again before the result is delivered, so the listener never sees a partial result
// and goes straight from what it shows to the current state.
struct SyncEngine::Fill {
  std::vector<QString> paths;
  int rounds = 0;
  quint64 lastVersion = 0;  // the listener's, when the round was posted
  bool frozen = false;      // the listener shows no changes until this round is done
  size_t gathered = 0;
  EntryList candidates;
  QSet<QString> dirty;  // documents that changed since the fill began
  bool fromCache = false;
};

SyncEngine::SyncEngine(DatabaseSettings settings)
    : settings_(std::move(settings)), scheduler_(settings_.scheduler ? settings_.scheduler : &async::defaultScheduler()) {
  if (!settings_.transport) throwError(ErrorCode::InvalidArgument, QStringLiteral("The database needs a transport"));
}

SyncEngine::~SyncEngine() { shutdown(); }

void SyncEngine::start() {
  worker_ = std::make_unique<CacheWorker>(settings_.cacheOnWorkerThread, *scheduler_);
  computeWorker_ = std::make_unique<CacheWorker>(settings_.cacheOnWorkerThread, *scheduler_, "docdb-compute");
  auto holder = std::make_shared<CacheHolder>();
  cache_ = holder;
  uid_ = settings_.tokenSource ? settings_.tokenSource->currentUid() : QString();
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  if (settings_.tokenSource) {
    uidSubscription_ = settings_.tokenSource->uidChanges().listen([weak](const QString& uid) {
      if (auto self = weak.lock()) self->onUidChanged(uid);
    });
  }
  connectionSubscription_ = settings_.transport->connectionChanges().listen([weak](const bool&) {
    if (auto self = weak.lock()) self->onConnectivity();
  });
  auto stored = std::make_shared<std::vector<PendingBatchRecord>>();
  const QString file = settings_.cacheFile;
  worker_->post(
      [holder, stored, file] {
        try {
          holder->cache = std::make_unique<LocalCache>(file);
          *stored = holder->cache->batches();
        } catch (const std::exception& e) {
          // Without its cache the client still works, from memory only.
          qWarning() << "document cache unavailable:" << e.what();
        }
      },
      [weak, stored] {
        if (auto self = weak.lock()) self->onOpened(std::move(*stored));
      });
}

void SyncEngine::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  online_ = false;
  uidSubscription_.cancel();
  connectionSubscription_.cancel();
  if (retryTimer_ != async::kNoTimer) scheduler_->cancel(retryTimer_);
  retryTimer_ = async::kNoTimer;
  auto listeners = listeners_;
  listeners_.clear();
  for (auto& [id, l] : listeners) {
    if (l->watch) settings_.transport->unwatch(l->watch);
    l->watch = 0;
    if (l->documentSink) l->documentSink->close();
    if (l->querySink) l->querySink->close();
  }
  worker_.reset();
  computeWorker_.reset();
}

void SyncEngine::ensureUsable() const {
  if (shutDown_) throwError(ErrorCode::Cancelled, QStringLiteral("The database was closed"));
}

void SyncEngine::onOpened(std::vector<PendingBatchRecord> stored) {
  std::deque<Batch> loaded;
  for (PendingBatchRecord& r : stored) loaded.push_back(Batch{r.key, r.uid, r.localTime, std::move(r.writes), {}});
  for (Batch& b : batches_) loaded.push_back(std::move(b));
  batches_ = std::move(loaded);
  pendingByPath_.clear();
  for (const Batch& b : batches_)
    if (b.uid == uid_)
      for (const Write& w : b.writes) ++pendingByPath_[w.path];
  opened_ = true;
  for (auto& fn : std::exchange(whenOpened_, {})) fn();
  onConnectivity();
  refreshAll();
  pumpWrites();
}

bool SyncEngine::isOnline() const { return online_; }

int SyncEngine::pendingWriteCount() const {
  return int(std::count_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.uid == uid_; }));
}

void SyncEngine::onConnectivity() {
  if (!opened_ || shutDown_) return;
  const bool online = networkEnabled_ && settings_.transport->isConnected();
  if (online == online_) return;
  online_ = online;
  if (online)
    goOnline();
  else
    goOffline();
}

void SyncEngine::goOffline() {
  ++epoch_;
  for (auto& [id, l] : listeners_) {
    if (l->watch) settings_.transport->unwatch(l->watch);
    l->watch = 0;
    l->current = false;
  }
  auto listeners = listeners_;
  for (auto& [id, l] : listeners) recompute(*l);
}

void SyncEngine::goOnline() {
  ++epoch_;
  backoff_ = std::chrono::milliseconds(0);
  for (auto& [id, l] : listeners_) startWatch(id);
  pumpWrites();
}

void SyncEngine::onUidChanged(const QString& uid) {
  if (uid == uid_) return;
  uid_ = uid;
  ++epoch_;
  pendingByPath_.clear();
  for (const Batch& b : batches_)
    if (b.uid == uid_)
      for (const Write& w : b.writes) ++pendingByPath_[w.path];
  // What a user may read differs: every listener is answered again under the new user.
  for (auto& [id, l] : listeners_) {
    if (l->watch) settings_.transport->unwatch(l->watch);
    l->watch = 0;
    l->current = false;
  }
  refreshAll();
  if (online_) {
    for (auto& [id, l] : listeners_) startWatch(id);
    pumpWrites();
  }
}

// ---- local view ----

bool SyncEngine::applyRemote(const QString& path, std::optional<Document> document, Timestamp version) {
  auto it = remote_.find(path);
  if (it != remote_.end()) {
    if (it->version > version) return false;
    if (sameDocument(it->document, document)) {
      it->version = version;
      return false;
    }
    it->document = std::move(document);
    it->version = version;
    return true;
  }
  remote_.insert(path, RemoteEntry{std::move(document), version});
  return true;
}

std::optional<LocalDocument> SyncEngine::localView(const QString& path, bool* known) const {
  auto it = remote_.constFind(path);
  bool baseKnown = it != remote_.constEnd();
  std::optional<Document> doc = baseKnown ? it->document : std::nullopt;
  if (!pendingByPath_.contains(path)) {
    *known = baseKnown;
    if (!doc) return std::nullopt;
    return LocalDocument{std::move(*doc), false, nullptr};
  }
  bool pending = false;
  std::shared_ptr<const QHash<QString, Value>> previous;
  for (const Batch& b : batches_) {
    if (b.uid != uid_) continue;
    const Timestamp marker{kPendingTimestampBase + b.localTime.micros};
    for (const Write& w : b.writes) {
      if (w.path != path || w.kind == WriteKind::Verify) continue;
      pending = true;
      if (w.kind == WriteKind::Delete) {
        doc.reset();
        baseKnown = true;
        continue;
      }
      const bool replaces = w.kind == WriteKind::Set && w.merge == MergeMode::None;
      // A partial write of a document the client has not seen shows once the document is known.
      if (!baseKnown && !replaces) continue;
      // The server refuses an update of a missing document; locally it changes nothing.
      if (w.kind == WriteKind::Update && !doc) continue;
      const std::optional<Map> before = doc ? std::optional<Map>(doc->data) : std::nullopt;
      std::optional<Map> fields = applyWrite(w, before, marker);
      if (!fields) continue;
      collectPrevious(*fields, FieldPath(), marker, before, previous);
      const Timestamp created = doc ? doc->createTime : Timestamp{};
      const Timestamp updated = doc ? doc->updateTime : Timestamp{};
      doc = Document{path, std::move(*fields), created, updated};
      baseKnown = true;
    }
  }
  *known = baseKnown;
  if (!doc) return std::nullopt;
  return LocalDocument{std::move(*doc), pending, std::move(previous)};
}

QSet<QString> SyncEngine::pendingPaths() const {
  QSet<QString> out;
  for (auto it = pendingByPath_.begin(); it != pendingByPath_.end(); ++it) out.insert(it.key());
  return out;
}

void SyncEngine::refreshAll() {
  auto listeners = listeners_;
  for (auto& [id, l] : listeners) recompute(*l);
}

void SyncEngine::refresh(const QSet<QString>& changedPaths, int skip) {
  if (changedPaths.isEmpty()) return;
  for (auto it = readers_.begin(); it != readers_.end();) {
    if (auto seen = it->lock()) {
      seen->unite(changedPaths);
      ++it;
    } else {
      it = readers_.erase(it);
    }
  }
  auto listeners = listeners_;
  QHash<QString, std::optional<LocalDocument>> views;
  for (auto& [id, l] : listeners) {
    if (id == skip) continue;
    if (l->applying || l->fill) {
      recomputeChanged(*l, changedPaths);
      continue;
    }
    bool affected = false;
    if (l->query) {
      for (const QString& p : changedPaths) {
        // Members and shown documents are all covered by the query.
        if (!l->query->coversPath(p)) continue;
        if (l->members.contains(p) || l->acknowledged.contains(p)) {
          affected = true;
          break;
        }
        // A document outside the result matters when it now matches.
        auto view = views.find(p);
        if (view == views.end()) {
          bool known = false;
          view = views.insert(p, localView(p, &known));
        }
        if (*view && l->local->matches((*view)->document)) {
          affected = true;
          break;
        }
        // Shown documents matter too: a rolled-back write may leave nothing to show.
        if (std::any_of(l->last.begin(), l->last.end(), [&](const auto& e) { return e.first == p; })) {
          affected = true;
          break;
        }
      }
    } else {
      affected = changedPaths.contains(l->documentPath);
    }
    if (affected) recomputeChanged(*l, changedPaths);
  }
}

void SyncEngine::recomputeChanged(Listener& l, const QSet<QString>& changedPaths) {
  if (l.fill) {
    // The result under way may have read these documents already: they are redone before it is shown.
    for (const QString& p : changedPaths)
      if (l.query->coversPath(p)) l.fill->dirty.insert(p);
  }
  if (l.fill || l.applying) {
    // Until the new result is ready the listener keeps its last one, with these changes shown at
    // once where that can be done in place.
    if ((l.fill && l.fill->frozen) || !l.emitted || l.query->limitCount() || !l.cacheLoaded || changedPaths.size() > 64) return;
  } else if (!l.query || !l.emitted || l.query->limitCount() || !l.cacheLoaded || changedPaths.size() > 64) {
    // Limited results are small and may need documents from beyond their end: computed whole.
    recompute(l);
    return;
  }
  if (shutDown_ || !listeners_.count(l.id)) return;
  const Query& query = *l.query;
  // What is shown while a new result is prepared keeps the metadata it was shown with, and its
  // documents until the new result says otherwise.
  const bool interim = l.fill || l.applying;
  const bool fromCache = interim ? l.lastMetadata.isFromCache : !l.current;
  std::vector<DocumentChange> changes;
  bool metadataOnly = false;
  auto& list = l.last;
  // The same edits, to replay on the shown list: (erase at, or insert at with the snapshot).
  std::vector<std::pair<qsizetype, std::optional<DocumentSnapshot>>> edits;
  bool shownStale = false;
  auto indexOf = [&](const QString& p) -> qsizetype {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].first == p) return qsizetype(i);
    return -1;
  };
  auto placeOf = [&](const Document& d) -> qsizetype {
    auto it = std::lower_bound(list.begin(), list.end(), d, [&](const std::pair<QString, LocalDocument>& e, const Document& x) {
      return l.local->compare(e.second.document, x) < 0;
    });
    return qsizetype(it - list.begin());
  };
  for (const QString& p : changedPaths) {
    if (!query.coversPath(p)) continue;
    const qsizetype oldIndex = indexOf(p);
    std::optional<LocalDocument> local;
    if (l.members.contains(p) || pendingByPath_.contains(p) || l.acknowledged.contains(p) || (interim && oldIndex >= 0)) {
      bool known = false;
      local = localView(p, &known);
      if (local && !l.local->matches(local->document)) local.reset();
    }
    if (oldIndex < 0 && !local) continue;
    if (oldIndex >= 0 && !local) {
      changes.push_back(DocumentChange{DocumentChange::Type::Removed, DocumentSnapshot(p, list[size_t(oldIndex)].second, fromCache),
                                       int(oldIndex), -1});
      list.erase(list.begin() + oldIndex);
      edits.emplace_back(oldIndex, std::nullopt);
      continue;
    }
    if (oldIndex < 0) {
      const qsizetype at = placeOf(local->document);
      changes.push_back(DocumentChange{DocumentChange::Type::Added, DocumentSnapshot(p, *local, fromCache), -1, int(at)});
      edits.emplace_back(at, changes.back().document);
      list.insert(list.begin() + at, {p, std::move(*local)});
      continue;
    }
    const LocalDocument& old = list[size_t(oldIndex)].second;
    const bool dataChanged = !sameLocal(*local, old);
    const bool pendingChanged = local->hasPendingWrites != old.hasPendingWrites;
    if (!dataChanged && !(pendingChanged && l.includeMetadata)) {
      if (pendingChanged) {
        metadataOnly = true;
        shownStale = true;
      }
      list[size_t(oldIndex)].second = std::move(*local);
      continue;
    }
    list.erase(list.begin() + oldIndex);
    edits.emplace_back(oldIndex, std::nullopt);
    const qsizetype at = placeOf(local->document);
    changes.push_back(DocumentChange{DocumentChange::Type::Modified, DocumentSnapshot(p, *local, fromCache), int(oldIndex), int(at)});
    edits.emplace_back(at, changes.back().document);
    list.insert(list.begin() + at, {p, std::move(*local)});
  }
  const bool anyPending = std::any_of(list.begin(), list.end(), [](const auto& e) { return e.second.hasPendingWrites; });
  const SnapshotMetadata metadata{anyPending, fromCache};
  const bool metadataChanged = metadata != l.lastMetadata || metadataOnly;
  // A result prepared in the background is diffed against `last`: it notes that this one moved.
  if (!edits.empty() || metadataChanged) ++l.lastVersion;
  l.lastMetadata = metadata;
  if (changes.empty() && !(l.includeMetadata && metadataChanged)) {
    if (shownStale && l.shown) l.shown.reset();
    else if (l.shown) {
      // Keep the shown list equal to `last` for the next snapshot.
      if (l.shown.use_count() > 1) l.shown = std::make_shared<QuerySnapshot::DocumentList>(*l.shown);
      for (auto& [at, snapshot] : edits) {
        if (snapshot)
          l.shown->insert(l.shown->begin() + at, std::move(*snapshot));
        else
          l.shown->erase(l.shown->begin() + at);
      }
    }
    return;
  }
  if (!l.shown || shownStale || l.shownFromCache != fromCache) {
    l.shown = std::make_shared<QuerySnapshot::DocumentList>();
    l.shown->reserve(list.size());
    for (const auto& [p, d] : list) l.shown->emplace_back(p, d, fromCache);
  } else {
    // Earlier snapshots are immutable: the list is copied only while one of them still holds it.
    if (l.shown.use_count() > 1) l.shown = std::make_shared<QuerySnapshot::DocumentList>(*l.shown);
    for (auto& [at, snapshot] : edits) {
      if (snapshot)
        l.shown->insert(l.shown->begin() + at, std::move(*snapshot));
      else
        l.shown->erase(l.shown->begin() + at);
    }
  }
  l.shownFromCache = fromCache;
  l.shownPending = metadata.hasPendingWrites;
  l.querySink->add(QuerySnapshot(std::shared_ptr<const QuerySnapshot::DocumentList>(l.shown), std::move(changes), metadata));
}

void SyncEngine::recompute(Listener& l) {
  if (!l.cacheLoaded || shutDown_ || !listeners_.count(l.id)) return;
  const bool fromCache = !l.current;
  if (!l.query) {
    bool known = false;
    std::optional<LocalDocument> local = localView(l.documentPath, &known);
    // Unknown while the server may still answer: wait for it rather than claim the document is missing.
    if (!known && !l.current && online_) return;
    const SnapshotMetadata metadata{local && local->hasPendingWrites, fromCache};
    if (l.emitted) {
      const bool dataChanged = local.has_value() != l.lastDocument.has_value() ||
                               (local && !sameLocal(*local, *l.lastDocument));
      const bool metadataChanged = metadata != l.lastMetadata;
      if (!dataChanged && !(l.includeMetadata && metadataChanged)) {
        l.lastDocument = local;
        l.lastMetadata = metadata;
        return;
      }
    }
    l.emitted = true;
    l.lastDocument = local;
    l.lastMetadata = metadata;
    l.documentSink->add(DocumentSnapshot(l.documentPath, std::move(local), fromCache));
    return;
  }

  // A full recompute supersedes a result still being computed.
  l.fill.reset();
  // Half a full answer is no state to show: it is recomputed once all of it is in.
  if (l.applying) return;
  const Query& query = *l.query;
  std::vector<QString> paths;
  paths.reserve(size_t(l.members.size()));
  for (const QString& p : std::as_const(l.members)) paths.push_back(p);
  for (auto it = pendingByPath_.begin(); it != pendingByPath_.end(); ++it)
    if (query.coversPath(it.key()) && !l.members.contains(it.key())) paths.push_back(it.key());
  for (auto it = l.acknowledged.begin(); it != l.acknowledged.end(); ++it)
    if (!l.members.contains(it.key()) && !pendingByPath_.contains(it.key())) paths.push_back(it.key());
  if (paths.size() >= kBackgroundResultSize && computeWorker_) {
    startFill(l, std::move(paths));
    return;
  }
  EntryList candidates;
  candidates.reserve(paths.size());
  for (const QString& p : paths) {
    bool known = false;
    std::optional<LocalDocument> local = localView(p, &known);
    if (local) candidates.emplace_back(p, std::move(*local));
  }
  installResult(l, computeQueryResult(*l.local, std::move(candidates), l.last, fromCache, l.includeMetadata, l.emitted,
                                      l.lastMetadata));
}

void SyncEngine::installResult(Listener& l, QueryResult result) {
  const bool fromCache = !l.current;
  if (!l.emitted && fromCache && result.next.empty() && !l.targetKnown && online_) return;
  ++l.lastVersion;
  if (result.silent) {
    l.last = std::move(result.next);
    l.lastMetadata = result.metadata;
    l.shown.reset();
    return;
  }
  l.emitted = true;
  l.last = std::move(result.next);
  l.lastMetadata = result.metadata;
  l.shown = result.docs;
  l.shownFromCache = fromCache;
  l.shownPending = result.metadata.hasPendingWrites;
  l.querySink->add(
      QuerySnapshot(std::shared_ptr<const QuerySnapshot::DocumentList>(std::move(result.docs)), std::move(result.changes), result.metadata));
}

void SyncEngine::startFill(Listener& l, std::vector<QString> paths) {
  auto fill = std::make_shared<Fill>();
  fill->paths = std::move(paths);
  fill->candidates.reserve(fill->paths.size());
  fill->fromCache = !l.current;
  l.fill = fill;
  scheduleFillStep(l.id, fill);
}

void SyncEngine::scheduleFillStep(int listenerId, const std::shared_ptr<Fill>& fill) {
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  std::weak_ptr<Fill> weakFill = fill;
  scheduler_->after(std::chrono::milliseconds(0), [weak, listenerId, weakFill] {
    if (auto self = weak.lock()) self->fillStep(listenerId, weakFill);
  });
}

void SyncEngine::fillStep(int listenerId, const std::weak_ptr<Fill>& weakFill) {
  if (shutDown_) return;
  auto it = listeners_.find(listenerId);
  std::shared_ptr<Fill> fill = weakFill.lock();
  if (it == listeners_.end() || !fill || it->second->fill != fill) return;
  Listener& l = *it->second;
  // Documents read in an earlier slice that changed since are in `dirty`, and are brought up to
  // date once the result is delivered.
  const size_t end = std::min(fill->gathered + kGatherSlice, fill->paths.size());
  for (; fill->gathered < end; ++fill->gathered) {
    const QString& p = fill->paths[fill->gathered];
    bool known = false;
    std::optional<LocalDocument> local = localView(p, &known);
    if (local) fill->candidates.emplace_back(p, std::move(*local));
  }
  if (fill->gathered < fill->paths.size()) {
    scheduleFillStep(listenerId, fill);
    return;
  }
  EntryList candidates = std::move(fill->candidates);
  fill->candidates = {};
  fill->paths = {};
  retake(l, candidates, fill->dirty);
  postCompute(l, fill, std::move(candidates));
}

void SyncEngine::retake(const Listener& l, std::vector<std::pair<QString, LocalDocument>>& candidates,
                        const QSet<QString>& changed) const {
  if (changed.isEmpty()) return;
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [&](const Entry& e) { return changed.contains(e.first); }),
                   candidates.end());
  for (const QString& p : changed) {
    if (!l.members.contains(p) && !pendingByPath_.contains(p) && !l.acknowledged.contains(p)) continue;
    bool known = false;
    std::optional<LocalDocument> local = localView(p, &known);
    if (local) candidates.emplace_back(p, std::move(*local));
  }
}

void SyncEngine::postCompute(Listener& l, const std::shared_ptr<Fill>& fill, EntryList candidates) {
  // From here on, changes are noted for the next round.
  fill->dirty.clear();
  fill->lastVersion = l.lastVersion;
  ++fill->rounds;
  auto input = std::make_shared<EntryList>(std::move(candidates));
  // The earlier state stays with the listener: it keeps showing it, and a full recompute may still
  // replace this fill.
  auto last = std::make_shared<const EntryList>(l.last);
  auto result = std::make_shared<QueryResult>();
  const LocalQuery query = *l.local;
  const bool fromCache = fill->fromCache, includeMetadata = l.includeMetadata, emitted = l.emitted;
  const SnapshotMetadata lastMetadata = l.lastMetadata;
  const int listenerId = l.id;
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  std::weak_ptr<Fill> weakFill = fill;
  computeWorker_->post(
      [input, last, result, query, fromCache, includeMetadata, emitted, lastMetadata] {
        *result = computeQueryResult(query, std::move(*input), *last, fromCache, includeMetadata, emitted, lastMetadata);
        // The copies go here rather than on the UI thread.
        input->clear();
      },
      [weak, listenerId, weakFill, result, last]() mutable {
        last.reset();
        auto self = weak.lock();
        if (self && !self->shutDown_) self->computed(listenerId, weakFill, std::move(*result));
      });
}

void SyncEngine::computed(int listenerId, const std::weak_ptr<Fill>& weakFill, QueryResult result) {
  auto it = listeners_.find(listenerId);
  std::shared_ptr<Fill> fill = weakFill.lock();
  if (it == listeners_.end() || !fill || it->second->fill != fill) return;
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  if (fill->fromCache != !l.current) {
    recompute(l);
    return;
  }
  const bool lastMoved = l.lastVersion != fill->lastVersion;
  if (lastMoved || !fill->dirty.isEmpty()) {
    if (size_t(fill->dirty.size()) > kGatherSlice) {
      recompute(l);
      return;
    }
  }
  if (lastMoved || (!fill->dirty.isEmpty() && fill->rounds < kMaxFillRounds)) {
    // Documents changed, or the listener showed changes, while this was computed: one more round
    // from this result, with those documents as they are now, so that the listener goes straight
    // from what it shows to the current state. After a few rounds (writes faster than the result
    // is computed) the listener shows no more changes until the next round is done.
    if (fill->rounds >= kMaxFillRounds) fill->frozen = true;
    EntryList next = std::move(result.next);
    retake(l, next, fill->dirty);
    postCompute(l, fill, std::move(next));
    return;
  }
  // What changed during the last of many rounds is applied on top.
  const QSet<QString> dirty = std::move(fill->dirty);
  l.fill.reset();
  installResult(l, std::move(result));
  if (!dirty.isEmpty()) recomputeChanged(l, dirty);
}

void SyncEngine::persistRemote(std::vector<CachedDocument> documents) {
  if (documents.empty() || !worker_) return;
  std::shared_ptr<CacheHolder> h = cache_;
  worker_->post([h, documents = std::move(documents)] {
    if (!h->cache) return;
    try {
      h->cache->putDocuments(documents);
    } catch (const std::exception& e) {
      qWarning() << "document cache write failed:" << e.what();
    }
  });
}

// ---- listeners ----

async::Stream<DocumentSnapshot> SyncEngine::watchDocument(QString path, bool includeMetadataChanges) {
  path = ResourcePath::document(path).toString();
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  return async::Stream<DocumentSnapshot>::create([weak, path, includeMetadataChanges](async::Sink<DocumentSnapshot> sink) {
    auto self = weak.lock();
    if (!self || self->shutDown_) {
      sink.addError(DocdbError(ErrorCode::Cancelled, QStringLiteral("The database was closed")));
      sink.close();
      return async::Stream<DocumentSnapshot>::Cleanup();
    }
    auto l = std::make_shared<Listener>();
    l->documentPath = path;
    l->includeMetadata = includeMetadataChanges;
    l->documentSink = sink;
    self->addListener(l);
    const int id = l->id;
    return async::Stream<DocumentSnapshot>::Cleanup([weak, id] {
      if (auto s = weak.lock()) s->removeListener(id);
    });
  });
}

async::Stream<QuerySnapshot> SyncEngine::watchQuery(Query query, bool includeMetadataChanges) {
  query.validate();
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  return async::Stream<QuerySnapshot>::create([weak, query, includeMetadataChanges](async::Sink<QuerySnapshot> sink) {
    auto self = weak.lock();
    if (!self || self->shutDown_) {
      sink.addError(DocdbError(ErrorCode::Cancelled, QStringLiteral("The database was closed")));
      sink.close();
      return async::Stream<QuerySnapshot>::Cleanup();
    }
    auto l = std::make_shared<Listener>();
    l->query = query;
    l->local.emplace(query);
    l->includeMetadata = includeMetadataChanges;
    l->querySink = sink;
    self->addListener(l);
    const int id = l->id;
    return async::Stream<QuerySnapshot>::Cleanup([weak, id] {
      if (auto s = weak.lock()) s->removeListener(id);
    });
  });
}

void SyncEngine::addListener(std::shared_ptr<Listener> listener) {
  listener->id = nextListenerId_++;
  listeners_.emplace(listener->id, listener);
  if (opened_) {
    loadListenerFromCache(listener);
    startWatch(listener->id);
  } else {
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    whenOpened_.push_back([weak, listener] {
      auto self = weak.lock();
      if (!self || !self->listeners_.count(listener->id)) return;
      self->loadListenerFromCache(listener);
      self->startWatch(listener->id);
    });
  }
}

void SyncEngine::removeListener(int id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  if (it->second->watch) settings_.transport->unwatch(it->second->watch);
  listeners_.erase(it);
}

void SyncEngine::loadListenerFromCache(std::shared_ptr<Listener> listener) {
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  std::shared_ptr<CacheHolder> h = cache_;
  const int id = listener->id;
  if (!listener->query) {
    const QString path = listener->documentPath;
    auto found = std::make_shared<std::optional<CachedDocument>>();
    worker_->post(
        [h, path, found] {
          if (!h->cache) return;
          try {
            *found = h->cache->document(path);
          } catch (const std::exception& e) {
            qWarning() << "document cache read failed:" << e.what();
          }
        },
        [weak, id, found, path] {
          auto self = weak.lock();
          if (!self || !self->listeners_.count(id)) return;
          Listener& l = *self->listeners_[id];
          bool changed = false;
          if (*found) {
            changed = self->applyRemote(path, (*found)->document, (*found)->version);
            l.targetKnown = true;
          }
          l.cacheLoaded = true;
          self->recompute(l);
          if (changed) self->refresh({path});
        });
    return;
  }
  const Query query = *listener->query;
  QStringList extra;
  for (auto it = pendingByPath_.begin(); it != pendingByPath_.end(); ++it)
    if (query.coversPath(it.key()) && !remote_.contains(it.key())) extra << it.key();
  auto result = std::make_shared<CachedQueryResult>();
  worker_->post(
      [h, query, extra, result] {
        if (!h->cache) return;
        try {
          *result = h->cache->runQuery(query, extra);
        } catch (const std::exception& e) {
          qWarning() << "document cache query failed:" << e.what();
        }
      },
      [weak, id, result] {
        auto self = weak.lock();
        if (!self || !self->listeners_.count(id)) return;
        Listener& l = *self->listeners_[id];
        QSet<QString> changed;
        for (size_t i = 0; i < result->documents.size(); ++i) {
          const Document& d = result->documents[i];
          if (self->applyRemote(d.path, d, result->versions[i])) changed.insert(d.path);
          if (!l.current) l.members.insert(d.path);
        }
        for (const CachedDocument& c : result->extra)
          if (self->applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
        l.targetKnown = result->targetKnown;
        l.cacheLoaded = true;
        self->recompute(l);
        self->refresh(changed);
      });
}

void SyncEngine::startWatch(int listenerId) {
  if (!online_ || !opened_ || shutDown_) return;
  auto it = listeners_.find(listenerId);
  if (it == listeners_.end() || it->second->watch) return;
  async::detach(startWatchAsync(listenerId, epoch_));
}

Task<void> SyncEngine::startWatchAsync(int listenerId, quint64 epoch) {
  auto self = shared_from_this();
  const QString token = co_await tokenFor(uid_);
  if (shutDown_ || epoch != epoch_ || !online_) co_return;
  auto it = listeners_.find(listenerId);
  if (it == listeners_.end() || it->second->watch) co_return;
  Listener& l = *it->second;
  WatchTarget target;
  if (l.query)
    target.query = l.query;
  else
    target.documentPath = l.documentPath;
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  l.watch = settings_.transport->watch(token, target, [weak, listenerId, epoch](const WatchEvent& event) {
    if (auto s = weak.lock()) s->onWatchEvent(listenerId, epoch, event);
  });
}

void SyncEngine::onWatchEvent(int listenerId, quint64 epoch, const WatchEvent& event) {
  if (epoch != epoch_ || shutDown_) return;
  auto it = listeners_.find(listenerId);
  if (it == listeners_.end()) return;
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  if (event.kind == WatchEvent::Kind::Error) {
    l.watch = 0;
    listeners_.erase(listenerId);
    if (l.documentSink) {
      l.documentSink->addError(event.error);
      l.documentSink->close();
    } else {
      l.querySink->addError(event.error);
      l.querySink->close();
    }
    return;
  }
  if (l.applying) {
    l.applying->later.emplace_back(epoch, event);
    return;
  }
  if (l.query && event.kind == WatchEvent::Kind::Reset && event.documents.size() > kApplySlice) {
    beginReset(l, epoch, event);
    return;
  }
  QSet<QString> changed;
  std::vector<CachedDocument> toCache;
  QStringList added, removed;
  auto take = [&](const Document& d) {
    if (applyRemote(d.path, d, event.readTime)) changed.insert(d.path);
    toCache.push_back(CachedDocument{d.path, d, event.readTime});
  };
  auto gone = [&](const QString& p) {
    if (applyRemote(p, std::nullopt, event.readTime)) changed.insert(p);
    toCache.push_back(CachedDocument{p, std::nullopt, event.readTime});
  };
  if (!l.query) {
    if (event.kind == WatchEvent::Kind::Reset && event.documents.empty()) gone(l.documentPath);
    for (const Document& d : event.documents) take(d);
    for (const QString& p : event.deleted) gone(p);
    for (const QString& p : event.removed) gone(p);
  } else {
    if (event.kind == WatchEvent::Kind::Reset) {
      QSet<QString> nextMembers;
      for (const Document& d : event.documents) {
        take(d);
        nextMembers.insert(d.path);
      }
      for (const QString& p : std::as_const(l.members))
        if (!nextMembers.contains(p)) changed.insert(p);
      l.members = std::move(nextMembers);
    } else {
      // Changes touch a few members: the membership is edited in place, not copied.
      for (const Document& d : event.documents) {
        take(d);
        if (!l.members.contains(d.path)) {
          l.members.insert(d.path);
          added << d.path;
        }
      }
      auto leave = [&](const QString& p) {
        if (l.members.remove(p)) {
          removed << p;
          changed.insert(p);
        }
      };
      for (const QString& p : event.deleted) {
        gone(p);
        leave(p);
      }
      for (const QString& p : event.removed) leave(p);
    }
  }
  const bool wasCurrent = l.current;
  l.current = true;
  QSet<QString> caughtUp = catchUp(l, event.readTime);
  persistRemote(std::move(toCache));
  if (l.query && worker_) {
    std::shared_ptr<CacheHolder> h = cache_;
    const QString targetId = l.query->canonicalId();
    const bool reset = event.kind == WatchEvent::Kind::Reset;
    const QStringList members = reset ? QStringList(l.members.begin(), l.members.end()) : QStringList();
    worker_->post([h, targetId, reset, members, added, removed] {
      if (!h->cache) return;
      try {
        if (reset)
          h->cache->resetTarget(targetId, members);
        else
          h->cache->updateTarget(targetId, added, removed);
      } catch (const std::exception& e) {
        qWarning() << "document cache target write failed:" << e.what();
      }
    });
  }
  if (event.kind == WatchEvent::Kind::Reset) {
    recompute(l);
  } else {
    QSet<QString> touched = changed;
    for (const Document& d : event.documents) touched.insert(d.path);
    for (const QString& p : event.removed) touched.insert(p);
    for (const QString& p : event.deleted) touched.insert(p);
    touched.unite(caughtUp);
    // The first answer of the server changes the metadata of every document: computed whole.
    if (!wasCurrent)
      recompute(l);
    else
      recomputeChanged(l, touched);
  }
  showConfirmed(l, caughtUp);
  refresh(changed, l.id);
}

void SyncEngine::beginReset(Listener& l, quint64 epoch, const WatchEvent& event) {
  auto apply = std::make_shared<ResetApply>();
  apply->event = std::make_shared<const WatchEvent>(event);
  apply->epoch = epoch;
  apply->members.reserve(qsizetype(event.documents.size()));
  apply->changed.reserve(qsizetype(event.documents.size()) + l.members.size());
  // Grown here in one go rather than rehashed halfway through, on a turn that does little else.
  remote_.reserve(remote_.size() + qsizetype(event.documents.size()));
  l.applying = apply;
  if (worker_) {
    // Stored now, so the cache takes the events of every watch in the order they came.
    std::shared_ptr<CacheHolder> h = cache_;
    const QString targetId = l.query->canonicalId();
    std::shared_ptr<const WatchEvent> answer = apply->event;
    worker_->post([h, targetId, answer] {
      if (!h->cache) return;
      std::vector<CachedDocument> documents;
      documents.reserve(answer->documents.size());
      QStringList members;
      members.reserve(qsizetype(answer->documents.size()));
      for (const Document& d : answer->documents) {
        documents.push_back(CachedDocument{d.path, d, answer->readTime});
        members << d.path;
      }
      try {
        h->cache->putDocuments(documents);
        h->cache->resetTarget(targetId, members);
      } catch (const std::exception& e) {
        qWarning() << "document cache write failed:" << e.what();
      }
    });
  }
  scheduleResetStep(l.id, apply);
}

void SyncEngine::scheduleResetStep(int listenerId, const std::shared_ptr<ResetApply>& apply) {
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  std::weak_ptr<ResetApply> weakApply = apply;
  scheduler_->after(std::chrono::milliseconds(0), [weak, listenerId, weakApply] {
    if (auto self = weak.lock()) self->resetStep(listenerId, weakApply);
  });
}

void SyncEngine::resetStep(int listenerId, const std::weak_ptr<ResetApply>& weakApply) {
  if (shutDown_) return;
  auto it = listeners_.find(listenerId);
  std::shared_ptr<ResetApply> apply = weakApply.lock();
  if (it == listeners_.end() || !apply || it->second->applying != apply) return;
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  const std::vector<Document>& documents = apply->event->documents;
  if (apply->applied < documents.size()) {
    const size_t end = std::min(apply->applied + kApplySlice, documents.size());
    for (; apply->applied < end; ++apply->applied) {
      const Document& d = documents[apply->applied];
      if (applyRemote(d.path, d, apply->event->readTime)) apply->changed.insert(d.path);
      apply->members.insert(d.path);
    }
    scheduleResetStep(listenerId, apply);
    return;
  }
  // All of it is in: the documents that left the result, then the result itself, on a turn each.
  if (!apply->diffed) {
    for (const QString& p : std::as_const(l.members))
      if (!apply->members.contains(p)) apply->changed.insert(p);
    apply->diffed = true;
    scheduleResetStep(listenerId, apply);
    return;
  }
  // The answer is the server's state even when the connection (or the user) changed meanwhile, as
  // it would have been had it been taken in at once; only then is the listener no longer current.
  l.members = std::move(apply->members);
  if (apply->epoch == epoch_) l.current = true;
  const QSet<QString> caughtUp = catchUp(l, apply->event->readTime);
  l.applying.reset();
  recompute(l);
  showConfirmed(l, caughtUp);
  refresh(apply->changed, l.id);
  letGo(worker_.get(), std::move(apply->event));
  // Each waiting event goes through onWatchEvent, which drops a stale one and queues the rest again
  // behind a new full answer.
  for (const auto& [epoch, e] : std::as_const(apply->later)) onWatchEvent(listenerId, epoch, e);
}

// ---- reads ----

Task<QString> SyncEngine::tokenFor(const QString&) {
  if (!settings_.tokenSource) co_return QString();
  const IdToken token = co_await settings_.tokenSource->idToken();
  co_return token.token;
}

namespace {
Task<void> waitOpened(bool opened, std::vector<std::function<void()>>& queue) {
  if (opened) co_return;
  async::Completer<void> done;
  queue.push_back([done] { done.complete(); });
  co_await done.future();
}
}  // namespace

Task<DocumentSnapshot> SyncEngine::getDocument(QString path, Source source) {
  auto self = shared_from_this();
  ensureUsable();
  path = ResourcePath::document(path).toString();
  co_await waitOpened(opened_, whenOpened_);
  if (source != Source::Cache) {
    if (online_) {
      std::optional<DocumentResponse> response;
      std::exception_ptr error;
      try {
        const QString token = co_await tokenFor(uid_);
        response = co_await settings_.transport->getDocument(token, path);
      } catch (...) {
        error = std::current_exception();
      }
      if (response) {
        if (applyRemote(path, response->document, response->readTime)) refresh({path});
        persistRemote({CachedDocument{path, response->document, response->readTime}});
        bool known = false;
        co_return DocumentSnapshot(path, localView(path, &known), false);
      }
      bool fallBack = source == Source::Default;
      try {
        std::rethrow_exception(error);
      } catch (const DocdbError& e) {
        fallBack = fallBack && e.code() == ErrorCode::Unavailable;
      } catch (...) {
        fallBack = false;
      }
      if (!fallBack) std::rethrow_exception(error);
    } else if (source == Source::Server) {
      offline(QStringLiteral("get document"));
    }
  }
  if (!remote_.contains(path) && worker_) {
    std::shared_ptr<CacheHolder> h = cache_;
    // Named job and task: GCC 12 mishandles temporaries that live across a co_await.
    std::function<std::optional<CachedDocument>()> job = [h, path]() -> std::optional<CachedDocument> {
      if (!h->cache) return std::nullopt;
      return h->cache->document(path);
    };
    Task<std::optional<CachedDocument>> reading = worker_->run<std::optional<CachedDocument>>(std::move(job));
    const std::optional<CachedDocument> cached = co_await reading;
    if (cached && applyRemote(path, cached->document, cached->version)) refresh({path});
  }
  bool known = false;
  std::optional<LocalDocument> local = localView(path, &known);
  if (!known)
    throwError(ErrorCode::Unavailable,
               QStringLiteral("Failed to get document from cache: \"%1\" is not cached and the server was not asked.").arg(path));
  co_return DocumentSnapshot(path, std::move(local), true);
}

Task<QuerySnapshot> SyncEngine::getQuery(Query query, Source source) {
  auto self = shared_from_this();
  ensureUsable();
  query.validate();
  co_await waitOpened(opened_, whenOpened_);
  QSet<QString> members;
  bool fromCache = true;
  bool answered = false;
  if (source != Source::Cache) {
    if (online_) {
      std::optional<QueryResponse> response;
      std::exception_ptr error;
      try {
        const QString token = co_await tokenFor(uid_);
        response = co_await settings_.transport->runQuery(token, query);
      } catch (...) {
        error = std::current_exception();
      }
      if (response) {
        const size_t total = response->documents.size();
        std::vector<CachedDocument> toCache;
        toCache.reserve(total);
        members.reserve(qsizetype(total));
        // A large answer is taken in a slice per turn.
        for (size_t at = 0; at < total;) {
          QSet<QString> changed;
          for (const size_t end = std::min(at + kApplySlice, total); at < end; ++at) {
            const Document& d = response->documents[at];
            if (applyRemote(d.path, d, response->readTime)) changed.insert(d.path);
            toCache.push_back(CachedDocument{d.path, d, response->readTime});
            members.insert(d.path);
          }
          refresh(changed);
          if (at < total) {
            Task<void> turn = nextTurn();
            co_await turn;
            if (shutDown_) throwError(ErrorCode::Cancelled, QStringLiteral("The database was closed"));
          }
        }
        persistRemote(std::move(toCache));
        letGo(worker_.get(), std::make_shared<QueryResponse>(std::move(*response)));
        fromCache = false;
        answered = true;
      } else {
        bool fallBack = source == Source::Default;
        try {
          std::rethrow_exception(error);
        } catch (const DocdbError& e) {
          fallBack = fallBack && e.code() == ErrorCode::Unavailable;
        } catch (...) {
          fallBack = false;
        }
        if (!fallBack) std::rethrow_exception(error);
      }
    } else if (source == Source::Server) {
      offline(QStringLiteral("get documents"));
    }
  }
  if (!answered && worker_) {
    QStringList extra;
    for (auto it = pendingByPath_.begin(); it != pendingByPath_.end(); ++it)
      if (query.coversPath(it.key()) && !remote_.contains(it.key())) extra << it.key();
    std::shared_ptr<CacheHolder> h = cache_;
    std::function<CachedQueryResult()> job = [h, query, extra]() {
      if (!h->cache) return CachedQueryResult{};
      return h->cache->runQuery(query, extra);
    };
    Task<CachedQueryResult> reading = worker_->run<CachedQueryResult>(std::move(job));
    CachedQueryResult cached = co_await reading;
    QSet<QString> changed;
    for (const CachedDocument& c : cached.extra)
      if (applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
    const size_t total = cached.documents.size();
    members.reserve(qsizetype(total));
    for (size_t at = 0; at < total;) {
      for (const size_t end = std::min(at + kApplySlice, total); at < end; ++at) {
        if (applyRemote(cached.documents[at].path, cached.documents[at], cached.versions[at]))
          changed.insert(cached.documents[at].path);
        members.insert(cached.documents[at].path);
      }
      refresh(changed);
      changed.clear();
      if (at < total) {
        Task<void> turn = nextTurn();
        co_await turn;
        if (shutDown_) throwError(ErrorCode::Cancelled, QStringLiteral("The database was closed"));
      }
    }
    refresh(changed);
    letGo(worker_.get(), std::make_shared<CachedQueryResult>(std::move(cached)));
  }
  std::vector<QString> paths;
  paths.reserve(size_t(members.size()));
  for (const QString& p : std::as_const(members)) paths.push_back(p);
  for (auto it = pendingByPath_.begin(); it != pendingByPath_.end(); ++it)
    if (query.coversPath(it.key()) && !members.contains(it.key())) paths.push_back(it.key());
  const bool large = paths.size() >= kBackgroundResultSize && computeWorker_;
  // Documents that change while a large result is read in slices are read again at the end, so the
  // result is the local view of one moment.
  auto seen = std::make_shared<QSet<QString>>();
  if (large) readers_.push_back(seen);
  EntryList candidates;
  candidates.reserve(paths.size());
  for (size_t at = 0; at < paths.size(); ++at) {
    bool known = false;
    std::optional<LocalDocument> local = localView(paths[at], &known);
    if (local) candidates.emplace_back(paths[at], std::move(*local));
    if (large && (at + 1) % kGatherSlice == 0 && at + 1 < paths.size()) {
      Task<void> turn = nextTurn();
      co_await turn;
      if (shutDown_) throwError(ErrorCode::Cancelled, QStringLiteral("The database was closed"));
    }
  }
  if (!seen->isEmpty()) {
    const QSet<QString>& changed = *seen;
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(), [&](const Entry& e) { return changed.contains(e.first); }),
        candidates.end());
    for (const QString& p : changed) {
      if (!members.contains(p) && !(pendingByPath_.contains(p) && query.coversPath(p))) continue;
      bool known = false;
      std::optional<LocalDocument> local = localView(p, &known);
      if (local) candidates.emplace_back(p, std::move(*local));
    }
  }
  seen.reset();
  QueryResult result;
  if (large) {
    const LocalQuery prepared(query);
    auto input = std::make_shared<EntryList>(std::move(candidates));
    letGo(computeWorker_.get(), std::make_shared<std::pair<QSet<QString>, std::vector<QString>>>(std::move(members), std::move(paths)));
    std::function<QueryResult()> job = [prepared, input, fromCache]() {
      QueryResult r = computeQueryResult(prepared, std::move(*input), {}, fromCache, false, false, {});
      // A read keeps only the snapshot: the rest is freed here.
      input->clear();
      r.next = {};
      return r;
    };
    Task<QueryResult> computing = computeWorker_->run<QueryResult>(std::move(job));
    result = co_await computing;
  } else {
    result = computeQueryResult(LocalQuery(query), std::move(candidates), {}, fromCache, false, false, {});
  }
  co_return QuerySnapshot(std::shared_ptr<const QuerySnapshot::DocumentList>(std::move(result.docs)), std::move(result.changes),
                          result.metadata);
}

Task<void> SyncEngine::nextTurn() {
  async::Completer<void> done;
  scheduler_->after(std::chrono::milliseconds(0), [done] { done.complete(); });
  Task<void> waiting = done.future();
  co_await waiting;
}

Task<qint64> SyncEngine::count(Query query) {
  auto self = shared_from_this();
  ensureUsable();
  query.validate();
  co_await waitOpened(opened_, whenOpened_);
  if (!online_) offline(QStringLiteral("count documents"));
  const QString token = co_await tokenFor(uid_);
  co_return co_await settings_.transport->count(token, query);
}

Task<DocumentResponse> SyncEngine::serverGet(const QString& path) {
  auto self = shared_from_this();
  ensureUsable();
  const QString normalized = ResourcePath::document(path).toString();
  co_await waitOpened(opened_, whenOpened_);
  if (!online_) offline(QStringLiteral("read in a transaction"));
  const QString token = co_await tokenFor(uid_);
  DocumentResponse response = co_await settings_.transport->getDocument(token, normalized);
  if (applyRemote(normalized, response.document, response.readTime)) refresh({normalized});
  persistRemote({CachedDocument{normalized, response.document, response.readTime}});
  co_return response;
}

// ---- writes ----

Task<void> SyncEngine::write(QList<Write> writes) {
  auto self = shared_from_this();
  ensureUsable();
  if (writes.size() > kMaxBatchWrites)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("A batch holds at most %1 writes, not %2").arg(kMaxBatchWrites).arg(writes.size()));
  for (Write& w : writes) {
    w.path = ResourcePath::document(w.path).toString();
    validateWrite(w);
  }
  Timestamp localTime = Timestamp::fromDateTime(scheduler_->now());
  // Pending server timestamps order by the time of their write, so every batch gets its own time.
  if (!batches_.empty() && localTime <= batches_.back().localTime) localTime = Timestamp{batches_.back().localTime.micros + 1};
  Batch batch{QStringLiteral("%1-%2").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)).arg(nextBatch_++), uid_,
              localTime, writes, {}};
  async::Completer<void> done = batch.done;
  QSet<QString> paths;
  for (const Write& w : writes) {
    ++pendingByPath_[w.path];
    paths.insert(w.path);
  }
  if (worker_) {
    std::shared_ptr<CacheHolder> h = cache_;
    const PendingBatchRecord record{batch.key, batch.uid, batch.localTime, batch.writes};
    worker_->post([h, record] {
      if (!h->cache) return;
      try {
        h->cache->addBatch(record);
      } catch (const std::exception& e) {
        qWarning() << "pending write could not be stored:" << e.what();
      }
    });
  }
  batches_.push_back(std::move(batch));
  refresh(paths);
  // Documents a partial write touches are shown once their cached copy is loaded.
  QStringList unknown;
  for (const QString& p : std::as_const(paths))
    if (!remote_.contains(p)) unknown << p;
  if (!unknown.isEmpty() && worker_ && opened_) {
    std::shared_ptr<CacheHolder> h = cache_;
    auto found = std::make_shared<std::vector<CachedDocument>>();
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    worker_->post(
        [h, unknown, found] {
          if (!h->cache) return;
          try {
            *found = h->cache->documents(unknown);
          } catch (const std::exception& e) {
            qWarning() << "document cache read failed:" << e.what();
          }
        },
        [weak, found] {
          auto s = weak.lock();
          if (!s) return;
          QSet<QString> changed;
          for (const CachedDocument& c : *found)
            if (s->applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
          s->refresh(changed);
        });
  }
  pumpWrites();
  co_await done.future();
}

void SyncEngine::pumpWrites() {
  if (!opened_ || !online_ || sending_ || shutDown_ || retryTimer_ != async::kNoTimer) return;
  auto it = std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.uid == uid_; });
  if (it == batches_.end()) return;
  sending_ = true;
  async::detach(sendBatch(it->key));
}

Task<void> SyncEngine::sendBatch(QString key) {
  auto self = shared_from_this();
  auto find = [&]() -> Batch* {
    for (Batch& b : batches_)
      if (b.key == key) return &b;
    return nullptr;
  };
  Batch* batch = find();
  if (!batch) {
    sending_ = false;
    co_return;
  }
  const QString uid = batch->uid;
  const QList<Write> writes = batch->writes;
  std::optional<CommitResponse> response;
  std::exception_ptr error;
  try {
    IdToken token;
    if (settings_.tokenSource) token = co_await settings_.tokenSource->idToken();
    if (token.uid != uid) {
      // Signed in as someone else by now: the write waits until its own user is back.
      sending_ = false;
      co_return;
    }
    response = co_await settings_.transport->commit(token.token, writes);
  } catch (...) {
    error = std::current_exception();
  }
  sending_ = false;
  if (shutDown_) co_return;
  if (response) {
    backoff_ = std::chrono::milliseconds(0);
    applyCommitResponse(*response);
    finishBatch(key, nullptr);
    pumpWrites();
    co_return;
  }
  if (isTransientError(error)) {
    scheduleRetry();
    co_return;
  }
  finishBatch(key, error);
  pumpWrites();
}

void SyncEngine::applyCommitResponse(const CommitResponse& response) {
  QSet<QString> changed;
  std::vector<CachedDocument> toCache;
  const Timestamp commitTime = response.result.commitTime;
  for (const auto& [path, document] : response.documents) {
    if (applyRemote(path, document, commitTime)) changed.insert(path);
    toCache.push_back(CachedDocument{path, document, commitTime});
    if (!document) continue;
    for (auto& [id, l] : listeners_) {
      if (!l->query || !l->query->coversPath(path) || l->members.contains(path)) continue;
      // A watch already past the commit has said the document is not in the result.
      if (l->current && l->readTime >= commitTime) continue;
      if (l->local->matches(*document)) l->acknowledged.insert(path, commitTime);
    }
  }
  persistRemote(std::move(toCache));
  refresh(changed);
}

void SyncEngine::showConfirmed(Listener& l, const QSet<QString>& caughtUp) {
  if (caughtUp.isEmpty() || l.includeMetadata || !l.shownPending || l.lastMetadata.hasPendingWrites) return;
  if (l.fill || l.applying || !l.emitted || shutDown_ || !listeners_.count(l.id)) return;
  const bool shown = std::any_of(l.last.begin(), l.last.end(), [&](const Entry& e) { return caughtUp.contains(e.first); });
  if (!shown) return;
  const bool fromCache = l.lastMetadata.isFromCache;
  if (!l.shown || l.shownFromCache != fromCache) {
    l.shown = std::make_shared<QuerySnapshot::DocumentList>();
    l.shown->reserve(l.last.size());
    for (const auto& [p, d] : l.last) l.shown->emplace_back(p, d, fromCache);
  }
  l.shownFromCache = fromCache;
  l.shownPending = false;
  l.querySink->add(QuerySnapshot(std::shared_ptr<const QuerySnapshot::DocumentList>(l.shown), {}, l.lastMetadata));
}

QSet<QString> SyncEngine::catchUp(Listener& l, Timestamp readTime) {
  l.readTime = std::max(l.readTime, readTime);
  QSet<QString> settled;
  for (auto it = l.acknowledged.begin(); it != l.acknowledged.end();) {
    if (it.value() <= readTime) {
      settled.insert(it.key());
      it = l.acknowledged.erase(it);
    } else {
      ++it;
    }
  }
  return settled;
}

void SyncEngine::finishBatch(const QString& key, std::exception_ptr error) {
  auto it = std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.key == key; });
  if (it == batches_.end()) return;
  Batch batch = std::move(*it);
  batches_.erase(it);
  QSet<QString> paths;
  if (batch.uid == uid_) {
    for (const Write& w : batch.writes) {
      paths.insert(w.path);
      if (--pendingByPath_[w.path] <= 0) pendingByPath_.remove(w.path);
    }
  }
  if (worker_) {
    std::shared_ptr<CacheHolder> h = cache_;
    worker_->post([h, key] {
      if (!h->cache) return;
      try {
        h->cache->removeBatch(key);
      } catch (const std::exception& e) {
        qWarning() << "pending write could not be removed:" << e.what();
      }
    });
  }
  refresh(paths);
  if (!error) {
    // A confirmed document the listener does not show (beyond the end of a limited result, or no
    // longer matching) has nothing to keep: the watch alone decides whether it ever comes in.
    for (auto& [id, l] : listeners_) {
      if (l->acknowledged.isEmpty() || l->fill || l->applying) continue;
      for (const QString& p : std::as_const(paths))
        if (l->acknowledged.contains(p) &&
            std::none_of(l->last.begin(), l->last.end(), [&](const Entry& e) { return e.first == p; }))
          l->acknowledged.remove(p);
    }
  }
  if (error)
    batch.done.completeError(error);
  else
    batch.done.complete();
}

void SyncEngine::scheduleRetry() {
  if (retryTimer_ != async::kNoTimer || !online_) return;
  using namespace std::chrono_literals;
  backoff_ = backoff_ == 0ms ? 1000ms : std::min<std::chrono::milliseconds>(backoff_ * 2, 60000ms);
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  retryTimer_ = scheduler_->after(backoff_, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->retryTimer_ = async::kNoTimer;
    self->pumpWrites();
  });
}

Task<void> SyncEngine::waitForPendingWrites() {
  auto self = shared_from_this();
  ensureUsable();
  std::optional<async::Completer<void>> last;
  for (const Batch& b : batches_)
    if (b.uid == uid_) last = b.done;
  if (!last) co_return;
  try {
    co_await last->future();
  } catch (...) {
    // A refused write is finished too.
  }
}

Task<void> SyncEngine::setNetworkEnabled(bool enabled) {
  auto self = shared_from_this();
  ensureUsable();
  co_await waitOpened(opened_, whenOpened_);
  networkEnabled_ = enabled;
  onConnectivity();
}

Task<void> SyncEngine::commitDirect(const QList<Write>& writes) {
  auto self = shared_from_this();
  ensureUsable();
  QList<Write> normalized = writes;
  for (Write& w : normalized) {
    w.path = ResourcePath::document(w.path).toString();
    validateWrite(w);
  }
  if (!online_) offline(QStringLiteral("commit a transaction"));
  const QString token = co_await tokenFor(uid_);
  const CommitResponse response = co_await settings_.transport->commit(token, normalized);
  applyCommitResponse(response);
}

Task<void> SyncEngine::runTransaction(std::function<Task<void>(ClientTransaction&)> body, int maxAttempts) {
  auto self = shared_from_this();
  ensureUsable();
  co_await waitOpened(opened_, whenOpened_);
  for (int attempt = 1;; ++attempt) {
    if (!online_) offline(QStringLiteral("run a transaction"));
    ClientTransaction transaction(self);
    co_await body(transaction);
    bool retry = false;
    try {
      const QList<Write> writes = transaction.commitWrites();
      co_await commitDirect(writes);
    } catch (const DocdbError& e) {
      const bool contention = e.code() == ErrorCode::Aborted || e.code() == ErrorCode::FailedPrecondition ||
                              e.code() == ErrorCode::AlreadyExists;
      if (!contention || attempt >= maxAttempts) throw;
      retry = true;
    }
    if (!retry) co_return;
  }
}

}  // namespace dorv::platform::docdb
