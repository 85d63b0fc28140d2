/*
 * Keeps a client's view of the document database in step with its server, its on-disk cache and
 * its own unsent writes. What the server or the cache answers goes into the local view through
 * applyRemote(), and queries_->refresh() then brings the listeners that show those paths up to
 * date. start() builds the parts in order of dependence and opens the cache on a worker; until
 * onOpened() runs, listeners and most reads wait in whenOpened_. The parts share status_, whose
 * epoch grows with each change of connection or user, so that work begun before the change can
 * tell it is out of date. After shutdown() new calls fail with Cancelled.
 */
#include "platform/docdb/client/sync_engine.h"

#include <QDebug>

#include "platform/docdb/client/cache_access.h"
#include "platform/docdb/client/cache_worker.h"
#include "platform/docdb/client/client_transaction.h"
#include "platform/docdb/client/listener_registry.h"
#include "platform/docdb/client/local_cache.h"
#include "platform/docdb/client/local_view.h"
#include "platform/docdb/client/query_view.h"
#include "platform/docdb/client/turn_slicer.h"
#include "platform/docdb/client/write_queue.h"
#include "platform/docdb/error.h"
#include "platform/docdb/path.h"

namespace dorv::platform::docdb {

using async::Task;

namespace {

// The text completes "Failed to ... because", so callers pass a verb phrase such as "get
// document".
[[noreturn]] void offline(const QString& what) {
  throwError(ErrorCode::Unavailable, QStringLiteral("Failed to %1 because the client is offline.").arg(what));
}

// The largest limit of a cache read that may run on the engine's thread: it reads that many
// documents (and as many more as there are pending writes) through an index.
constexpr qint64 kReadHereLimit = 100;

// Coroutines call this after a wait as well as at their start: the engine can be shut down between
// two turns.
[[noreturn]] void closed() { throwError(ErrorCode::Cancelled, QStringLiteral("The database was closed")); }

// The documents with pending writes that a query covers: each may take a cached document out of its
// local result, so a cache read of a limited query reads as many more.
qsizetype overlaysOf(const WriteQueue& queue, const Query& query) {
  // Counts documents, not writes: the hash has one entry per path, so two pending writes to one
  // document count once.
  qsizetype n = 0;
  const QHash<QString, int>& pending = queue.pendingByPath();
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (query.coversPath(it.key())) ++n;
  return n;
}

}  // namespace

// Builds no parts yet: they need weak_from_this(), which gives nothing until a shared_ptr owns the
// engine. That is why start() is separate.
SyncEngine::SyncEngine(DatabaseSettings settings)
    : settings_(std::move(settings)),
      scheduler_(settings_.scheduler ? settings_.scheduler : &async::defaultScheduler()) {
  // Checked once here, since the code below dereferences the transport without looking.
  if (!settings_.transport) throwError(ErrorCode::InvalidArgument, QStringLiteral("The database needs a transport"));
}

// Does nothing more if shutdown() was called before. Weak references no longer lock at this point,
// so callbacks that reach the engine through one fall silent.
SyncEngine::~SyncEngine() { shutdown(); }

// Call it on an engine that a shared_ptr already owns. Each part takes references to parts built
// before it, so the order of construction matters.
void SyncEngine::start() {
  worker_ = std::make_unique<CacheWorker>(settings_.cacheOnWorkerThread, *scheduler_);
  // Large query results are computed on a worker of their own, so they do not queue up with the
  // cache jobs.
  computeWorker_ = std::make_unique<CacheWorker>(settings_.cacheOnWorkerThread, *scheduler_, "docdb-compute");
  // The cache is made by the first job on the worker; later jobs find it here.
  auto holder = std::make_shared<std::unique_ptr<LocalCache>>();
  // Callbacks hold the engine weakly: one that is still waiting in a worker or the scheduler must
  // not keep it alive.
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  // The holder is still empty here; the job posted at the end of start() fills it, and the access
  // object shares it.
  cache_ = std::make_unique<CacheAccess>(worker_.get(), holder);
  slicer_ = std::make_unique<TurnSlicer>(*scheduler_);
  queue_ = std::make_unique<WriteQueue>(
      status_, *settings_.transport, settings_.tokenSource, *scheduler_, *cache_, weak,
      WriteQueue::Hooks{[this](const CommitResponse& r) { onConfirmed(r); },
                        [this](const QSet<QString>& paths, bool refused) { onBatchFinished(paths, refused); }});
  view_ = std::make_unique<LocalView>(*queue_);
  listeners_ = std::make_unique<ListenerRegistry>(status_, *settings_.transport, *view_, *cache_, *slicer_, weak);
  // The listener may be gone or the client offline when the delay ends. startWatch() looks the id
  // up again and checks the connection, so a late call does nothing.
  listeners_->setWatchAgain([this, weak](int listenerId, std::chrono::milliseconds delay) {
    scheduler_->after(delay, [this, weak, listenerId] {
      if (weak.lock()) startWatch(listenerId);
    });
  });
  queries_ = std::make_unique<QueryView>(status_, *listeners_, *view_, *queue_, computeWorker_.get(), *slicer_, weak);
  listeners_->setQueryView(*queries_);
  // Takes an id rather than a listener, since the listener may have been removed by the time it is
  // to be filled again from the cache.
  queries_->setRefill([weak](int id) {
    auto self = weak.lock();
    if (!self || self->status_.shutDown) return;
    auto it = self->listeners_->all().find(id);
    if (it != self->listeners_->all().end()) self->loadListenerFromCache(it->second);
  });

  // Set before the subscription below, because onUidChanged() compares the reported user with the
  // queue's to see whether anything changed.
  queue_->setUid(settings_.tokenSource ? settings_.tokenSource->currentUid() : QString());
  if (settings_.tokenSource) {
    uidSubscription_ = settings_.tokenSource->uidChanges().listen([weak](const QString& uid) {
      if (auto self = weak.lock()) self->onUidChanged(uid);
    });
  }
  // A change reported before the cache is open is ignored by onConnectivity(); onOpened() asks the
  // transport for its state itself.
  connectionSubscription_ = settings_.transport->connectionChanges().listen([weak](const bool&) {
    if (auto self = weak.lock()) self->onConnectivity();
  });
  // Carries the stored batches from the worker's job to its completion, which moves them out.
  auto stored = std::make_shared<std::vector<PendingBatchRecord>>();
  const QString file = settings_.cacheFile;
  worker_->post(
      [holder, stored, file] {
        // If the constructor throws, the holder stays null; if only batches() throws, the cache
        // stays in use with no stored batches. Neither error leaves the job, so the opening goes
        // on and what waits for it resumes.
        try {
          *holder = std::make_unique<LocalCache>(file);
          *stored = (*holder)->batches();
        } catch (const std::exception& e) {
          // Without its cache the client still works, from memory only.
          qWarning() << "document cache unavailable:" << e.what();
        }
      },
      [weak, stored] {
        if (auto self = weak.lock()) self->onOpened(std::move(*stored));
      });
}

// Can be called repeatedly, and before start(), hence the null checks. The flag is set first so
// that whatever the next steps trigger, such as a listener's cleanup, already finds the engine
// closed.
void SyncEngine::shutdown() {
  if (status_.shutDown) return;
  status_.shutDown = true;
  status_.online = false;
  uidSubscription_.cancel();
  connectionSubscription_.cancel();
  if (queue_) queue_->cancelRetry();
  if (listeners_) listeners_->closeAll();
  if (cache_) cache_->close();
  if (queries_) queries_->close();
  // The workers go last: the cache access and the query view were given plain pointers to them and
  // are closed first.
  worker_.reset();
  computeWorker_.reset();
}

void SyncEngine::ensureUsable() const {
  if (status_.shutDown) closed();
}

// The stored batches are loaded before anything that waited resumes, so the first results already
// take the writes of an earlier run into account.
void SyncEngine::onOpened(std::vector<PendingBatchRecord> stored) {
  queue_->loaded(std::move(stored));
  status_.opened = true;
  // The connection is known before what waited for the opening resumes: a read from the server
  // asked for while the cache was opening goes to the server, and the listeners start watching,
  // rather than finding the client offline. Later changes come through onConnectivity().
  status_.online = status_.networkEnabled && settings_.transport->isConnected();
  // The list is swapped out before it is run, so a function that leads to a new entry cannot
  // change the vector being walked.
  for (auto& fn : std::exchange(whenOpened_, {})) fn();
  queries_->refreshAll();
  // Sends what an earlier run left unsent, now that the connection state is known.
  queue_->pump();
}

bool SyncEngine::isOnline() const { return status_.online; }

int SyncEngine::pendingWriteCount() const { return queue_ ? queue_->pendingCount() : 0; }

// Online means that the network is enabled by setting and that the transport is connected. An
// event that leaves this unchanged is dropped: it would otherwise raise the epoch and abandon
// watches that are just starting.
void SyncEngine::onConnectivity() {
  if (!status_.opened || status_.shutDown) return;
  const bool online = status_.networkEnabled && settings_.transport->isConnected();
  if (online == status_.online) return;
  status_.online = online;
  if (online)
    goOnline();
  else
    goOffline();
}

void SyncEngine::goOffline() {
  // A startWatchAsync() still waiting for its token sees the new number and gives up.
  ++status_.epoch;
  listeners_->unwatchAll();
  queries_->refreshAll();
}

// The retry delay is reset before the pump, so writes that failed while the connection was bad
// need not wait out a long pause.
void SyncEngine::goOnline() {
  ++status_.epoch;
  queue_->resetBackoff();
  for (const auto& [id, l] : listeners_->all()) startWatch(id);
  queue_->pump();
}

void SyncEngine::onUidChanged(const QString& uid) {
  // A source may report the same user again; that must not tear down the watches.
  if (uid == queue_->uid()) return;
  queue_->setUid(uid);
  // Stops a watch that is about to begin with the former user's token.
  ++status_.epoch;
  // What a user may read differs: every listener is answered again under the new user.
  listeners_->unwatchAll();
  queries_->refreshAll();
  // When offline nothing is started here: goOnline() will start the watches and pump the queue
  // under the new user.
  if (status_.online) {
    for (const auto& [id, l] : listeners_->all()) startWatch(id);
    queue_->pump();
  }
}

// ---- listeners ----

async::Stream<DocumentSnapshot> SyncEngine::watchDocument(QString path, bool includeMetadataChanges) {
  // Normalized once, at the call, so that the listener uses the same form of the path as the reads
  // and writes, which normalize theirs in the same way.
  path = ResourcePath::document(path).toString();
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  // The callback holds the engine weakly, so a stream that nobody has listened to yet does not
  // keep the database open. Listening after shutdown gives one Cancelled error and then the end of
  // the stream.
  return async::Stream<DocumentSnapshot>::create(
      [weak, path, includeMetadataChanges](async::Sink<DocumentSnapshot> sink) {
        auto self = weak.lock();
        if (!self || self->status_.shutDown) {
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
        // Removal goes by id. A cache answer or delayed watch that arrives later looks up the same
        // id, finds nothing and stops.
        return async::Stream<DocumentSnapshot>::Cleanup([weak, id] {
          if (auto s = weak.lock()) s->removeListener(id);
        });
      });
}

async::Stream<QuerySnapshot> SyncEngine::watchQuery(Query query, bool includeMetadataChanges) {
  // Runs outside the stream's callback, so an invalid query fails at the call and not later as a
  // stream error.
  query.validate();
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  return async::Stream<QuerySnapshot>::create([weak, query, includeMetadataChanges](async::Sink<QuerySnapshot> sink) {
    auto self = weak.lock();
    if (!self || self->status_.shutDown) {
      sink.addError(DocdbError(ErrorCode::Cancelled, QStringLiteral("The database was closed")));
      sink.close();
      return async::Stream<QuerySnapshot>::Cleanup();
    }
    auto l = std::make_shared<Listener>();
    l->query = query;
    // The query prepared for local matching; onConfirmed() tests confirmed documents against it.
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

// Both sources are asked without waiting for each other, so the server may answer before the cache
// does; loadListenerFromCache() allows for that.
void SyncEngine::addListener(std::shared_ptr<Listener> listener) {
  listeners_->add(listener);
  if (status_.opened) {
    loadListenerFromCache(listener);
    startWatch(listener->id);
  } else {
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    // The listener can be removed while the cache is still opening, so its presence is checked
    // before any work is done for it.
    whenOpened_.push_back([weak, listener] {
      auto self = weak.lock();
      if (!self || !self->listeners_->contains(listener->id)) return;
      self->loadListenerFromCache(listener);
      self->startWatch(listener->id);
    });
  }
}

void SyncEngine::removeListener(int id) {
  if (listeners_) listeners_->remove(id);
}

// Covered documents that have a pending write but no server copy in the view. The cache must
// supply them apart from its own result: if the cached color is "red", a pending write makes it
// "blue" and the query asks for "blue", the cached copy does not match, yet the document belongs
// in the result.
QStringList SyncEngine::pendingUnknownTo(const Query& query) const {
  QStringList extra;
  const QHash<QString, int>& pending = queue_->pendingByPath();
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (query.coversPath(it.key()) && !view_->hasRemote(it.key())) extra << it.key();
  return extra;
}

// The job fills a shared holder and the completion reads it, so the two never touch the listener
// together. The completion finds the listener by id, since it may have been removed in between.
void SyncEngine::loadListenerFromCache(std::shared_ptr<Listener> listener) {
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  const int id = listener->id;
  if (!listener->query) {
    const QString path = listener->documentPath;
    auto found = std::make_shared<std::optional<CachedDocument>>();
    cache_->post([path, found](LocalCache& c) { *found = c.document(path); }, "document cache read failed:",
                 [weak, id, found, path] {
                   auto self = weak.lock();
                   if (!self) return;
                   Listener* l = self->listeners_->find(id);
                   if (!l) return;
                   bool changed = false;
                   // A cached entry counts as an answer even when it records that the document
                   // does not exist. With no entry, only cacheLoaded is set: the cache was asked
                   // and knew nothing.
                   if (*found) {
                     changed = self->view_->applyRemote(path, (*found)->document, (*found)->version);
                     l->targetKnown = true;
                   }
                   l->cacheLoaded = true;
                   // Recomputed even if the view did not change: another listener may have brought
                   // the document in already, and this one has still to learn that its cache read
                   // is done.
                   self->queries_->recompute(*l);
                   if (changed) self->queries_->refresh({path});
                 });
    return;
  }
  const Query query = *listener->query;
  const QStringList extra = pendingUnknownTo(query);
  const qsizetype overlays = overlaysOf(*queue_, query);
  auto result = std::make_shared<CachedQueryResult>();
  cache_->post([query, extra, overlays, result](LocalCache& c) { *result = c.runQuery(query, extra, overlays); },
               "document cache query failed:",
               [weak, id, result, query, overlays] {
                 auto self = weak.lock();
                 if (!self) return;
                 Listener* found = self->listeners_->find(id);
                 if (!found) return;
                 Listener& l = *found;
                 QSet<QString> changed;
                 // The documents and versions are parallel lists: entry i of one belongs to entry
                 // i of the other.
                 for (size_t i = 0; i < result->documents.size(); ++i) {
                   const Document& d = result->documents[i];
                   if (self->view_->applyRemote(d.path, d, result->versions[i])) changed.insert(d.path);
                   // Once the watch is current, the server decides the membership. A cache answer
                   // that comes late may still supply contents but must not bring back documents
                   // the server left out.
                   if (!l.current) l.members.insert(d.path);
                 }
                 for (const CachedDocument& c : result->extra)
                   if (self->view_->applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
                 l.targetKnown = result->targetKnown;
                 l.cacheLoaded = true;
                 l.refilling = false;
                 // With a limit of 10 and 3 overlays, 13 documents mean that the cache may hold
                 // more; 12 mean that it was read to the end. A query without a limit is never
                 // capped.
                 l.cacheCapped =
                     query.limitCount() && qint64(result->documents.size()) >= *query.limitCount() + overlays;
                 // The number counted when the read was posted, not now: it is the one the cap
                 // above was judged by.
                 l.cacheOverlays = overlays;
                 self->queries_->recompute(l);
                 self->queries_->refresh(changed);
               });
}

// May be called freely: it does nothing for a removed listener or one already watched. The epoch
// is taken now, before the wait for the token.
void SyncEngine::startWatch(int listenerId) {
  if (!status_.online || !status_.opened || status_.shutDown) return;
  Listener* l = listeners_->find(listenerId);
  if (!l || l->watch) return;
  async::detach(startWatchAsync(listenerId, status_.epoch));
}

Task<void> SyncEngine::startWatchAsync(int listenerId, quint64 epoch) {
  auto self = shared_from_this();
  const QString token = co_await tokenFor(queue_->uid());
  // The state may have changed during the wait. If the epoch was 4 and the connection was lost and
  // regained, it is now 6: this start ends, and the one made by goOnline() carries on.
  if (status_.shutDown || epoch != status_.epoch || !status_.online) co_return;
  listeners_->watch(listenerId, token, epoch);
}

// ---- reads ----

Task<QString> SyncEngine::tokenFor(const QString&) {
  // The token is asked of the source for each request and not kept here, so keeping it fresh is
  // the source's matter.
  if (!settings_.tokenSource) co_return QString();
  const IdToken token = co_await settings_.tokenSource->idToken();
  co_return token.token;
}

namespace {
// Takes the flag by value but the list by reference: the completer put there is what onOpened()
// completes to resume the caller.
Task<void> waitOpened(bool opened, std::vector<std::function<void()>>& queue) {
  if (opened) co_return;
  async::Completer<void> done;
  queue.push_back([done] { done.complete(); });
  co_await done.future();
}
}  // namespace

// Default asks the server and falls back to local data if it is unavailable; Server never falls
// back; Cache skips the server.
Task<DocumentSnapshot> SyncEngine::getDocument(QString path, Source source) {
  auto self = shared_from_this();
  ensureUsable();
  path = ResourcePath::document(path).toString();
  co_await waitOpened(status_.opened, whenOpened_);
  if (source != Source::Cache) {
    if (status_.online) {
      std::optional<DocumentResponse> response;
      // The error is kept and judged after the try block, because C++ does not allow co_await
      // inside a catch block.
      std::exception_ptr error;
      try {
        const QString token = co_await tokenFor(queue_->uid());
        response = co_await settings_.transport->getDocument(token, path);
      } catch (...) {
        error = std::current_exception();
      }
      if (response) {
        // The listeners gain from a single read too: if it changed the view, those that show the
        // document are refreshed.
        if (view_->applyRemote(path, response->document, response->readTime)) queries_->refresh({path});
        cache_->persist({CachedDocument{path, response->document, response->readTime}});
        bool known = false;
        // The snapshot is taken from the view and not from the response, so pending local writes
        // show on top of the server's copy.
        co_return DocumentSnapshot(path, view_->view(path, &known), false);
      }
      bool fallBack = source == Source::Default;
      try {
        std::rethrow_exception(error);
      } catch (const DocdbError& e) {
        // Only an unreachable server justifies older data. Other errors, such as a refused
        // permission, must reach the caller and not hide behind a cached copy.
        fallBack = fallBack && e.code() == ErrorCode::Unavailable;
      } catch (...) {
        fallBack = false;
      }
      if (!fallBack) std::rethrow_exception(error);
    } else if (source == Source::Server) {
      offline(QStringLiteral("get document"));
    }
  }
  // A server copy already in the view makes the disk read needless.
  if (!view_->hasRemote(path) && cache_->available()) {
    // Named job and task: GCC 12 mishandles temporaries that live across a co_await.
    std::function<std::optional<CachedDocument>(LocalCache*)> job =
        [path](LocalCache* c) -> std::optional<CachedDocument> {
      // The pointer is null when the cache could not be opened; the read then counts as finding
      // nothing.
      if (!c) return std::nullopt;
      return c->document(path);
    };
    Task<std::optional<CachedDocument>> reading = cache_->run<std::optional<CachedDocument>>(std::move(job));
    const std::optional<CachedDocument> cached = co_await reading;
    if (cached && view_->applyRemote(path, cached->document, cached->version)) queries_->refresh({path});
  }
  // Separates two cases that both give no document: known to be missing, which returns a snapshot
  // whose exists() is false, and not known at all, which throws.
  bool known = false;
  std::optional<LocalDocument> local = view_->view(path, &known);
  if (!known)
    throwError(ErrorCode::Unavailable,
               QStringLiteral("Failed to get document from cache: \"%1\" is not cached and the server was not asked.")
                   .arg(path));
  co_return DocumentSnapshot(path, std::move(local), true);
}

// Works in three stages: find the paths of the result from the server or the cache, read each one
// from the local view so that pending writes count, then filter and order them in
// computeQueryResult().
Task<QuerySnapshot> SyncEngine::getQuery(Query query, Source source) {
  auto self = shared_from_this();
  ensureUsable();
  query.validate();
  co_await waitOpened(status_.opened, whenOpened_);
  QSet<QString> members;
  std::vector<QString> order;  // the server's answer in its order
  bool fromCache = true;
  // Needed besides members, because an empty answer from the server is still an answer and must
  // not lead to a cache read.
  bool answered = false;
  if (source != Source::Cache) {
    if (status_.online) {
      std::optional<QueryResponse> response;
      std::exception_ptr error;
      try {
        const QString token = co_await tokenFor(queue_->uid());
        response = co_await settings_.transport->runQuery(token, query);
      } catch (...) {
        error = std::current_exception();
      }
      if (response) {
        const size_t total = response->documents.size();
        std::vector<CachedDocument> toCache;
        toCache.reserve(total);
        members.reserve(qsizetype(total));
        order.reserve(total);
        // A large answer is taken in a slice per turn.
        Slices slices{0, total, kApplySlice};
        // An empty answer skips the loop. The view is refreshed after each slice, so listeners
        // follow along while a large answer is taken in.
        for (bool more = !slices.done(); more;) {
          QSet<QString> changed;
          more = slices.next([&](size_t at) {
            const Document& d = response->documents[at];
            if (view_->applyRemote(d.path, d, response->readTime)) changed.insert(d.path);
            toCache.push_back(CachedDocument{d.path, d, response->readTime});
            members.insert(d.path);
            order.push_back(d.path);
          });
          queries_->refresh(changed);
          if (more) {
            Task<void> turn = slicer_->nextTurn();
            co_await turn;
            // Other work runs between slices, and that may include shutdown().
            if (status_.shutDown) closed();
          }
        }
        cache_->persist(std::move(toCache));
        // The documents were copied into the view and the cache list, so the answer itself is
        // freed on the worker.
        letGo(cache_->worker(), std::make_shared<QueryResponse>(std::move(*response)));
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
  // Unlike getDocument(), this does not fail when nothing is cached: the caller gets what is
  // known, perhaps nothing, marked as from the cache.
  if (!answered && cache_->available()) {
    const QStringList extra = pendingUnknownTo(query);
    const qsizetype overlays = overlaysOf(*queue_, query);
    std::function<CachedQueryResult(LocalCache*)> job = [query, extra, overlays](LocalCache* c) {
      if (!c) return CachedQueryResult{};
      return c->runQuery(query, extra, overlays);
    };
    // A read of a few documents costs less than the hops to the worker and back: it runs here
    // when the worker has nothing before it.
    CachedQueryResult cached;
    // At the largest limit with 5 overlays the read is at most 105 documents. A query without a
    // limit could be of any size and goes to the worker.
    if (query.limitCount() && *query.limitCount() <= kReadHereLimit && cache_->idle()) {
      cached = cache_->runHere(job);
      ++readsHere_;
    } else {
      Task<CachedQueryResult> reading = cache_->run<CachedQueryResult>(std::move(job));
      cached = co_await reading;
    }
    QSet<QString> changed;
    // These are not made members, as the cache did not find them by the query. While their writes
    // are pending, the walk over the pending paths below brings them in.
    for (const CachedDocument& c : cached.extra)
      if (view_->applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
    const size_t total = cached.documents.size();
    members.reserve(qsizetype(total));
    order.reserve(total);
    Slices slices{0, total, kApplySlice};
    for (bool more = !slices.done(); more;) {
      more = slices.next([&](size_t at) {
        Document& d = cached.documents[at];
        order.push_back(d.path);
        // Taken from the list because d may be moved from below, and its own path with it.
        const QString& path = order.back();
        members.insert(path);
        // A copy the view holds already is freed with the rest of the answer, off this thread;
        // another is moved in: it is not kept anywhere else.
        if (view_->holds(path, d, cached.versions[at])) return;
        if (view_->applyRemote(path, std::move(d), cached.versions[at])) changed.insert(path);
      });
      queries_->refresh(changed);
      changed.clear();
      if (more) {
        Task<void> turn = slicer_->nextTurn();
        co_await turn;
        if (status_.shutDown) closed();
      }
    }
    // After the loop the set is empty, but with no documents the loop never ran, and the changes
    // from the extra ones are still to be announced.
    queries_->refresh(changed);
    // A small answer is freed here: a job for it would cost more (and keep the worker busy).
    if (total >= kBackgroundResultSize) letGo(cache_->worker(), std::make_shared<CachedQueryResult>(std::move(cached)));
  }
  // The members are read straight from their set, the pending documents the query covers after them.
  std::vector<QString> others;
  const QHash<QString, int>& pending = queue_->pendingByPath();
  // A pending write can bring in a document that the answer lacks. Whether it truly matches is
  // decided by the computation; here only its path has to fit.
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (query.coversPath(it.key()) && !members.contains(it.key())) others.push_back(it.key());
  // An answer (of the server or the cache) that no pending write adds to is read in its own order,
  // which is the query's: the result then needs no sort (unless a pending write changed a member).
  const bool serverOrder = others.empty() && order.size() == size_t(members.size());
  const size_t memberCount = serverOrder ? order.size() : size_t(members.size());
  const size_t total = memberCount + others.size();
  const bool large = total >= kBackgroundResultSize && computeWorker_;
  // Documents that change while a large result is read in slices are read again at the end, so the
  // result is the local view of one moment.
  std::shared_ptr<QSet<QString>> seen = large ? queries_->watchChanges() : std::make_shared<QSet<QString>>();
  LocalEntries candidates;
  candidates.reserve(total);
  // A small result is read in one go, a large one a slice per turn. The slices go through the
  // indexes in order, so the members are walked one after the other (the set is not changed meanwhile).
  auto nextMember = members.constBegin();
  // For a small result one slice holds everything, so the loop never waits.
  Slices gather{0, total, large ? kGatherSlice : total};
  for (bool more = !gather.done(); more;) {
    more = gather.next([&](size_t at) {
      // With 3 members and 2 others, positions 0 to 2 are members and 3 and 4 are others[0] and
      // others[1].
      const QString& p = serverOrder ? order[at] : at < memberCount ? *nextMember++ : others[at - memberCount];
      std::optional<LocalDocument> local = view_->view(p);
      if (local) candidates.emplace_back(p, std::move(*local));
    });
    if (more) {
      Task<void> turn = slicer_->nextTurn();
      co_await turn;
      if (status_.shutDown) closed();
    }
  }
  // Changed documents are taken out first and then read anew, which also drops those that are gone
  // or no longer belong.
  if (!seen->isEmpty()) {
    const QSet<QString>& changed = *seen;
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const LocalEntry& e) { return changed.contains(e.first); }),
                     candidates.end());
    for (const QString& p : changed) {
      // A changed document belongs only if the answer named it or if a covered write is pending on
      // it now. One that merely changed elsewhere was not part of the answer.
      if (!members.contains(p) && !(queue_->hasPending(p) && query.coversPath(p))) continue;
      std::optional<LocalDocument> local = view_->view(p);
      if (local) candidates.emplace_back(p, std::move(*local));
    }
  }
  // The candidates are complete: later changes are not part of this result.
  seen.reset();
  QueryResult result;
  if (large) {
    // The job gets its own prepared query and the moved candidates, so it shares no data with the
    // view while it runs on the worker.
    const LocalQuery prepared(query);
    auto input = std::make_shared<LocalEntries>(std::move(candidates));
    letGo(computeWorker_.get(),
          std::make_shared<std::pair<QSet<QString>, std::vector<QString>>>(std::move(members), std::move(others)));
    letGo(computeWorker_.get(), std::make_shared<std::vector<QString>>(std::move(order)));
    std::function<QueryResult()> job = [prepared, input, fromCache]() {
      QueryResult r = computeQueryResult(prepared, std::move(*input), {}, fromCache, false, false, {}, false);
      // A read keeps only the snapshot: the rest is freed here.
      input->clear();
      return r;
    };
    Task<QueryResult> computing = computeWorker_->run<QueryResult>(std::move(job));
    result = co_await computing;
  } else {
    result = computeQueryResult(LocalQuery(query), std::move(candidates), {}, fromCache, false, false, {}, false);
  }
  // Counts the results that had to be sorted, that is, those whose candidates did not already come
  // in the query's order.
  if (result.sorted) ++readsSorted_;
  co_return QuerySnapshot(std::move(result.docs), std::move(result.changes), result.metadata);
}

std::shared_ptr<QSet<QString>> SyncEngine::watchChanges() { return queries_->watchChanges(); }

// Only the server can count, so this fails offline. Local writes it has not received yet are not
// in the number.
Task<qint64> SyncEngine::count(Query query) {
  auto self = shared_from_this();
  ensureUsable();
  query.validate();
  co_await waitOpened(status_.opened, whenOpened_);
  if (!status_.online) offline(QStringLiteral("count documents"));
  const QString token = co_await tokenFor(queue_->uid());
  co_return co_await settings_.transport->count(token, query);
}

// The read of a transaction. It returns the server's own response, without the pending local
// writes that getDocument() would show, but still feeds the view and the cache.
Task<DocumentResponse> SyncEngine::serverGet(const QString& path) {
  auto self = shared_from_this();
  ensureUsable();
  const QString normalized = ResourcePath::document(path).toString();
  co_await waitOpened(status_.opened, whenOpened_);
  if (!status_.online) offline(QStringLiteral("read in a transaction"));
  const QString token = co_await tokenFor(queue_->uid());
  DocumentResponse response = co_await settings_.transport->getDocument(token, normalized);
  if (view_->applyRemote(normalized, response.document, response.readTime)) queries_->refresh({normalized});
  cache_->persist({CachedDocument{normalized, response.document, response.readTime}});
  co_return response;
}

// ---- writes ----

Task<void> SyncEngine::write(QList<Write> writes) {
  auto self = shared_from_this();
  ensureUsable();
  if (writes.size() > kMaxBatchWrites)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("A batch holds at most %1 writes, not %2").arg(kMaxBatchWrites).arg(writes.size()));
  // The whole batch is checked before any of it is queued, so one invalid write leaves nothing
  // behind.
  for (Write& w : writes) {
    w.path = ResourcePath::document(w.path).toString();
    validateWrite(w);
  }
  // Gathered first, because the list is moved into the queue on the next line.
  QSet<QString> paths;
  for (const Write& w : writes) paths.insert(w.path);
  async::Completer<void> done = queue_->add(std::move(writes), Timestamp::fromDateTime(scheduler_->now()));
  queries_->refresh(paths);
  // Documents a partial write touches are shown once their cached copy is loaded.
  QStringList unknown;
  for (const QString& p : std::as_const(paths))
    if (!view_->hasRemote(p)) unknown << p;
  if (!unknown.isEmpty() && cache_->available() && status_.opened) {
    auto found = std::make_shared<std::vector<CachedDocument>>();
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    cache_->post([unknown, found](LocalCache& c) { *found = c.documents(unknown); }, "document cache read failed:",
                 [weak, found] {
                   // The answer may come after the batch has finished; applyRemote() gets the
                   // version with each copy, and only paths it reports as changed are refreshed.
                   auto s = weak.lock();
                   if (!s) return;
                   QSet<QString> changed;
                   for (const CachedDocument& c : *found)
                     if (s->view_->applyRemote(c.path, c.document, c.version)) changed.insert(c.path);
                   s->queries_->refresh(changed);
                 });
  }
  // Pumped after the local refresh, so listeners are told of the pending write before its sending
  // begins.
  queue_->pump();
  co_await done.future();
}

// Takes in the documents that a commit returned, both for queued batches and for commitDirect().
// An absent document is recorded as well, so the view and the cache learn of a deletion.
void SyncEngine::onConfirmed(const CommitResponse& response) {
  QSet<QString> changed;
  std::vector<CachedDocument> toCache;
  const Timestamp commitTime = response.result.commitTime;
  for (const auto& [path, document] : response.documents) {
    if (view_->applyRemote(path, document, commitTime)) changed.insert(path);
    toCache.push_back(CachedDocument{path, document, commitTime});
    if (!document) continue;
    // A listener whose watch has not yet reported the new document would lose it as soon as the
    // write stops being pending. Noting it as acknowledged, with the commit time, bridges that
    // gap.
    for (const auto& [id, l] : listeners_->all()) {
      if (!l->query || !l->query->coversPath(path) || l->members.contains(path)) continue;
      // A watch already past the commit has said the document is not in the result.
      if (l->current && l->readTime >= commitTime) continue;
      if (l->local->matches(*document)) l->acknowledged.insert(path, commitTime);
    }
  }
  cache_->persist(std::move(toCache));
  // Comes after the acknowledged entries are set, so the recomputed results can use them.
  queries_->refresh(changed);
}

void SyncEngine::onBatchFinished(const QSet<QString>& paths, bool refused) {
  // Refreshed before the loop below, which judges by what each listener shows now that the batch
  // is over. For a refused batch this step is enough: the local change just disappears.
  queries_->refresh(paths);
  if (refused) return;
  // A confirmed document the listener does not show (beyond the end of a limited result, or no
  // longer matching) has nothing to keep: the watch alone decides whether it ever comes in.
  for (const auto& [id, l] : listeners_->all()) {
    // A listener in the middle of a fill or of applying changes is passed over and keeps its
    // entries.
    if (l->acknowledged.isEmpty() || l->fill || l->applying) continue;
    for (const QString& p : std::as_const(paths))
      if (l->acknowledged.contains(p) && !l->lastByPath.contains(p)) l->acknowledged.remove(p);
  }
}

Task<void> SyncEngine::waitForPendingWrites() {
  auto self = shared_from_this();
  ensureUsable();
  // The batches stored by an earlier run are pending too: they are known once the cache is open.
  co_await waitOpened(status_.opened, whenOpened_);
  if (status_.shutDown) co_return;
  // Fixed at this moment: writes added later do not lengthen the wait. With nothing pending the
  // call returns at once.
  const std::optional<async::Completer<void>> last = queue_->lastOfUser();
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
  // Before the opening onConnectivity() would ignore the change, so the setting is applied once it
  // can take effect.
  co_await waitOpened(status_.opened, whenOpened_);
  status_.networkEnabled = enabled;
  onConnectivity();
}

// Bypasses the write queue: nothing shows as pending, and an error goes straight to the caller,
// which decides whether to try again.
Task<void> SyncEngine::commitDirect(const QList<Write>& writes) {
  auto self = shared_from_this();
  ensureUsable();
  QList<Write> normalized = writes;
  for (Write& w : normalized) {
    w.path = ResourcePath::document(w.path).toString();
    validateWrite(w);
  }
  if (!status_.online) offline(QStringLiteral("commit a transaction"));
  const QString token = co_await tokenFor(queue_->uid());
  const CommitResponse response = co_await settings_.transport->commit(token, normalized, QString());
  // The committed documents take the same way into the view, the cache and the listeners as those
  // of a queued batch.
  onConfirmed(response);
}

// Runs the body at least once and again after a conflict, so the body must bear being repeated:
// anything it does outside the transaction happens once per attempt.
Task<void> SyncEngine::runTransaction(std::function<Task<void>(ClientTransaction&)> body, int maxAttempts) {
  auto self = shared_from_this();
  ensureUsable();
  co_await waitOpened(status_.opened, whenOpened_);
  for (int attempt = 1;; ++attempt) {
    if (!status_.online) offline(QStringLiteral("run a transaction"));
    // New for each attempt, so reads and writes of a failed one are not carried over.
    ClientTransaction transaction(self);
    // Stands outside the try block: an error thrown by the body ends the transaction at once,
    // whatever its code.
    co_await body(transaction);
    bool retry = false;
    try {
      const QList<Write> writes = transaction.commitWrites();
      co_await commitDirect(writes);
    } catch (const DocdbError& e) {
      // These codes can mean that another client changed a document after it was read; fresh reads
      // may then succeed.
      const bool contention = e.code() == ErrorCode::Aborted || e.code() == ErrorCode::FailedPrecondition ||
                              e.code() == ErrorCode::AlreadyExists;
      // Attempts count from 1: with a maximum of 5, the fifth conflict is passed on to the caller,
      // and with 1 there is no second try.
      if (!contention || attempt >= maxAttempts) throw;
      retry = true;
    }
    if (!retry) co_return;
  }
}

}  // namespace dorv::platform::docdb
