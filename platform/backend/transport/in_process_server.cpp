#include "platform/backend/transport/in_process_server.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <array>
#include <map>
#include <set>

#include "platform/docdb/error.h"
#include "platform/docdb/path.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

struct Watch {
  Caller caller;
  WatchTarget target;
  InProcessServer::WatchSink sink;
  QSet<QString> members;
  std::vector<Document> ordered;  // the current result of a limited query, in order
  // The other documents the read rules looked up to judge what the watch shows: a change to one of
  // them makes the watch judge its documents again.
  QSet<QString> lookedUp;
  // The version of each document the watch showed last: another process's commit that reaches this
  // one after the watch read a later version (its reset came first) is not shown again.
  QHash<QString, Timestamp> versions;
  // What of lookedUp the server's index of looked-up documents holds for this watch.
  QSet<QString> indexedLookups;
};

// The key of what a watch follows: a document, a collection, or a collection group.
QString targetKey(const WatchTarget& target) {
  if (!target.query) return QLatin1Char('d') + target.documentPath;
  return (target.query->isCollectionGroup() ? QLatin1Char('g') : QLatin1Char('c')) + target.query->collectionPath();
}

// The keys of the watches a change of `path` may concern: the document itself, its collection
// and its collection's group.
std::array<QString, 3> keysOfChange(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString parent = slash > 0 ? path.left(slash) : QString();
  const QString id = parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
  return {QLatin1Char('d') + path, QLatin1Char('c') + parent, QLatin1Char('g') + id};
}

// The change brings a version of its document no later than the one the watch shows.
bool stale(const Watch& w, const DocumentChange& c) {
  if (!c.after) return false;
  const auto it = w.versions.constFind(c.path);
  return it != w.versions.constEnd() && !(c.after->updateTime > *it);
}

bool isLimited(const Watch& w) { return w.target.query && w.target.query->limitCount().has_value(); }

}  // namespace

struct InProcessServer::Impl {
  std::unique_ptr<ServerStore> store;
  // Expires when the server goes, so that a document access handed out earlier reads nothing.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  Verifier verifier;
  std::unique_ptr<QThread> thread;
  std::unique_ptr<QObject> context;  // lives on the server's thread
  quint64 feed = 0;
  std::map<quint64, Watch> watches;
  quint64 nextWatch = 1;
  // The watches by what they follow and by the documents their read rules looked up: a commit
  // visits only the watches one of its documents concerns.
  QHash<QString, QSet<quint64>> byTarget;
  QHash<QString, QSet<quint64>> byLookup;
  qint64 visits = 0;

  void indexWatch(quint64 id, Watch& w) {
    byTarget[targetKey(w.target)].insert(id);
    syncLookups(id, w);
  }

  // Brings the index of looked-up documents up to the watch's lookedUp.
  void syncLookups(quint64 id, Watch& w) {
    if (w.indexedLookups == w.lookedUp) return;
    for (const QString& path : std::as_const(w.indexedLookups)) {
      if (w.lookedUp.contains(path)) continue;
      auto it = byLookup.find(path);
      if (it == byLookup.end()) continue;
      it->remove(id);
      if (it->isEmpty()) byLookup.erase(it);
    }
    for (const QString& path : std::as_const(w.lookedUp))
      if (!w.indexedLookups.contains(path)) byLookup[path].insert(id);
    w.indexedLookups = w.lookedUp;
  }

  void eraseWatch(quint64 id) {
    const auto it = watches.find(id);
    if (it == watches.end()) return;
    it->second.lookedUp.clear();
    syncLookups(id, it->second);
    const QString key = targetKey(it->second.target);
    auto t = byTarget.find(key);
    if (t != byTarget.end()) {
      t->remove(id);
      if (t->isEmpty()) byTarget.erase(t);
    }
    watches.erase(it);
  }
  bool buffering = false;
  std::vector<ChangeBatch> buffered;
  // Commits of other server processes on a shared database, watched on the server's thread.
  std::unique_ptr<QSocketNotifier> remote;
  std::unique_ptr<QTimer> remoteRetry;

  void watchRemote() {
    remote.reset();
    const int socket = store->remoteCommitSocket();
    if (socket < 0) {
      // The database cannot be reached now: tried again in a while, the watches reset then.
      if (!remoteRetry) {
        remoteRetry = std::make_unique<QTimer>();
        remoteRetry->setSingleShot(true);
        remoteRetry->setInterval(1000);
        QObject::connect(remoteRetry.get(), &QTimer::timeout, [this] {
          store->takeRemoteCommits();
          watchRemote();
        });
      }
      remoteRetry->start();
      return;
    }
    remote = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(remote.get(), &QSocketNotifier::activated, [this, socket] {
      try {
        store->takeRemoteCommits();
      } catch (const std::exception& e) {
        qWarning() << "reading other servers' commits failed:" << e.what();
      }
      if (store->remoteCommitSocket() != socket) watchRemote();
    });
  }

  void stopWatchingRemote() {
    remote.reset();
    remoteRetry.reset();
  }

  // After commits may have been missed: every watch starts again from what is there now.
  void resetWatches() {
    std::vector<quint64> ended;
    for (auto& [id, w] : watches) {
      WatchEvent reset;
      reset.kind = WatchEvent::Kind::Reset;
      try {
        snapshot(w, reset);
      } catch (...) {
        WatchEvent error;
        error.kind = WatchEvent::Kind::Error;
        error.error = std::current_exception();
        w.sink(error);
        ended.push_back(id);
        continue;
      }
      syncLookups(id, w);
      w.sink(reset);
    }
    for (quint64 id : ended) eraseWatch(id);
  }

  // What a watch shows now, as its first event.
  void snapshot(Watch& w, WatchEvent& reset) {
    w.members.clear();
    w.ordered.clear();
    w.lookedUp.clear();
    w.versions.clear();
    if (!w.target.query) {
      if (std::optional<Document> d = store->get(w.caller, w.target.documentPath, &w.lookedUp))
        reset.documents.push_back(std::move(*d));
      reset.readTime = store->now();
    } else {
      QueryResult result = store->runQuery(w.caller, *w.target.query);
      reset.readTime = result.readTime;
      for (const Document& d : result.documents) w.members.insert(d.path);
      if (isLimited(w)) w.ordered = result.documents;
      w.lookedUp = std::move(result.lookedUp);
      reset.documents = std::move(result.documents);
    }
    for (const Document& d : reset.documents) w.versions.insert(d.path, d.updateTime);
  }

  void onChanges(const ChangeBatch& batch) {
    if (buffering) {
      buffered.push_back(batch);
      return;
    }
    process(batch);
  }

  void process(const ChangeBatch& batch) {
    if (watches.empty()) return;
    if (batch.gap) {
      resetWatches();
      return;
    }
    std::vector<quint64> ended;
    QSet<QString> changed;
    std::set<quint64> concerned;
    auto add = [&concerned](const QHash<QString, QSet<quint64>>& index, const QString& key) {
      const auto it = index.constFind(key);
      if (it != index.constEnd()) concerned.insert(it->begin(), it->end());
    };
    for (const DocumentChange& c : batch.changes) {
      changed.insert(c.path);
      for (const QString& key : keysOfChange(c.path)) add(byTarget, key);
      add(byLookup, c.path);
    }
    // One cache of looked-up documents for every watch of this change.
    RuleLookups lookups = store->lookups();
    for (quint64 id : concerned) {
      const auto found = watches.find(id);
      if (found == watches.end()) continue;
      Watch& w = found->second;
      ++visits;
      try {
        WatchEvent event;
        event.kind = WatchEvent::Kind::Changes;
        event.readTime = batch.commitTime;
        const bool lookupChanged = w.lookedUp.intersects(changed);
        lookups.takeTouched();
        if (!w.target.query) {
          processDocument(w, batch, event, lookups, lookupChanged);
        } else if (isLimited(w) || lookupChanged) {
          processRerun(w, batch, event, lookupChanged);
        } else {
          processQuery(w, batch, event, lookups);
        }
        syncLookups(id, w);
        if (!event.documents.empty() || !event.removed.isEmpty() || !event.deleted.isEmpty()) w.sink(event);
      } catch (...) {
        WatchEvent error;
        error.kind = WatchEvent::Kind::Error;
        error.error = std::current_exception();
        w.sink(error);
        ended.push_back(id);
      }
    }
    for (quint64 id : ended) eraseWatch(id);
  }

  [[noreturn]] static void unreadable(const QString& path) {
    throwError(ErrorCode::PermissionDenied,
               QStringLiteral("Missing or insufficient permissions to read \"%1\"").arg(path));
  }

  // The document when it changed; when only a document its rule looked up changed, it is judged
  // again as it is, and a watch that may no longer read it ends.
  void processDocument(Watch& w, const ChangeBatch& batch, WatchEvent& event, RuleLookups& lookups,
                       bool lookupChanged) {
    const QString& path = w.target.documentPath;
    bool judged = false;
    for (const DocumentChange& c : batch.changes) {
      if (c.path != path || stale(w, c)) continue;
      if (!store->canRead(w.caller, c.path, c.after ? &*c.after : nullptr, lookups)) unreadable(c.path);
      judged = true;
      event.documents.clear();
      event.deleted.clear();
      if (c.after) {
        event.documents.push_back(*c.after);
        w.versions.insert(c.path, c.after->updateTime);
      } else {
        event.deleted << c.path;
        w.versions.remove(c.path);
      }
    }
    if (!judged && lookupChanged) {
      const std::optional<Document> current = store->get(Caller::backendService(), path);
      if (!store->canRead(w.caller, path, current ? &*current : nullptr, lookups)) unreadable(path);
      judged = true;
    }
    if (judged) w.lookedUp = lookups.takeTouched();
  }

  void processQuery(Watch& w, const ChangeBatch& batch, WatchEvent& event, RuleLookups& lookups) {
    const Query& q = *w.target.query;
    for (const DocumentChange& c : batch.changes) {
      if (!q.coversPath(c.path) || stale(w, c)) continue;
      const bool inNow = c.after && q.matches(*c.after) && q.withinBounds(*c.after) &&
                         store->canRead(w.caller, c.path, &*c.after, lookups);
      const bool wasIn = w.members.contains(c.path);
      if (inNow) {
        event.documents.push_back(*c.after);
        w.members.insert(c.path);
        w.versions.insert(c.path, c.after->updateTime);
      } else if (wasIn) {
        w.versions.remove(c.path);
        if (c.after)
          event.removed << c.path;
        else
          event.deleted << c.path;
        w.members.remove(c.path);
      }
    }
    // Members that stay keep what their rules looked up before.
    w.lookedUp.unite(lookups.takeTouched());
  }

  // Whether a change can alter a limited result: a member changed, or a document now matching
  // falls inside the current result.
  bool limitedResultAffected(const Watch& w, const ChangeBatch& batch) const {
    const Query& q = *w.target.query;
    const bool full = qint64(w.ordered.size()) >= *q.limitCount();
    for (const DocumentChange& c : batch.changes) {
      if (!q.coversPath(c.path)) continue;
      if (w.members.contains(c.path)) return true;
      if (!c.after || !q.matches(*c.after) || !q.withinBounds(*c.after)) continue;
      // A document beyond the end of a full result changes nothing.
      if (full && !w.ordered.empty()) {
        const bool last = q.limitType() == LimitType::Last;
        const int side = q.compare(*c.after, last ? w.ordered.front() : w.ordered.back());
        if (last ? side < 0 : side > 0) continue;
      }
      return true;
    }
    return false;
  }

  // Runs the query again and sends the difference: for a limited result (whose members depend on
  // each other) and for any result whose rules looked up a document that changed, which can bring
  // documents in or take them out without any of them changing.
  void processRerun(Watch& w, const ChangeBatch& batch, WatchEvent& event, bool lookupChanged) {
    const bool limited = isLimited(w);
    if (limited && !lookupChanged && !limitedResultAffected(w, batch)) return;
    QueryResult result = store->runQuery(w.caller, *w.target.query);
    QHash<QString, Timestamp> before;
    for (const Document& d : w.ordered) before.insert(d.path, d.updateTime);
    QSet<QString> changedInBatch, deletedInBatch;
    for (const DocumentChange& c : batch.changes) {
      changedInBatch.insert(c.path);
      if (!c.after) deletedInBatch.insert(c.path);
    }
    QSet<QString> nextPaths;
    for (const Document& d : result.documents) {
      nextPaths.insert(d.path);
      // A limited watch knows the versions it sent; an unlimited one knows its members, and a
      // member that did not change in this commit was sent as it is.
      const bool known = limited ? before.contains(d.path) && before.value(d.path) == d.updateTime
                                 : w.members.contains(d.path) && !changedInBatch.contains(d.path);
      if (!known) event.documents.push_back(d);
      w.versions.insert(d.path, d.updateTime);
    }
    for (const QString& p : std::as_const(w.members)) {
      if (nextPaths.contains(p)) continue;
      w.versions.remove(p);
      if (deletedInBatch.contains(p))
        event.deleted << p;
      else
        event.removed << p;
    }
    if (limited) w.ordered = std::move(result.documents);
    w.members = std::move(nextPaths);
    w.lookedUp = std::move(result.lookedUp);
  }
};

InProcessServer::InProcessServer(std::unique_ptr<ServerStore> store, Verifier verifier, Threading threading)
    : d_(std::make_unique<Impl>()) {
  d_->store = std::move(store);
  d_->verifier = std::move(verifier);
  Impl* d = d_.get();
  // Watches and a writer's own answer read only the documents after a commit; with neither, the
  // store builds no report for this server.
  d_->feed = d_->store->subscribe(
      [d](const ChangeBatch& batch) { d->onChanges(batch); },
      [d] { return d->buffering || !d->watches.empty() ? ChangeDetail::After : ChangeDetail::None; });
  if (threading == Threading::OwnThread) {
    d_->thread = std::make_unique<QThread>();
    d_->thread->setObjectName(QStringLiteral("docdb-server"));
    d_->context = std::make_unique<QObject>();
    d_->context->moveToThread(d_->thread.get());
    d_->thread->start();
  }
  if (d_->store->sharesDatabase()) {
    if (d_->context)
      QMetaObject::invokeMethod(
          d_->context.get(), [d] { d->watchRemote(); }, Qt::QueuedConnection);
    else
      d_->watchRemote();
  }
}

InProcessServer::~InProcessServer() {
  d_->alive.reset();
  if (d_->thread) {
    // The notifier of other servers' commits goes on the thread it lives on.
    Impl* d = d_.get();
    if (d_->store->sharesDatabase() && QThread::currentThread() != d_->thread.get())
      QMetaObject::invokeMethod(
          d_->context.get(), [d] { d->stopWatchingRemote(); }, Qt::BlockingQueuedConnection);
    QThread* thread = d_->thread.get();
    QMetaObject::invokeMethod(
        d_->context.get(), [thread] { thread->quit(); }, Qt::QueuedConnection);
    d_->thread->wait();
    d_->context.reset();
  }
  d_->stopWatchingRemote();
  d_->store->unsubscribe(d_->feed);
}

bool InProcessServer::ownThread() const { return d_->thread != nullptr; }

void InProcessServer::post(std::function<void(ServerStore&)> fn) {
  Impl* d = d_.get();
  auto run = [d, fn = std::move(fn)] {
    try {
      fn(*d->store);
    } catch (const std::exception& e) {
      qWarning() << "server work failed:" << e.what();
    }
  };
  if (!d_->thread) {
    run();
    return;
  }
  QMetaObject::invokeMethod(d_->context.get(), std::move(run), Qt::QueuedConnection);
}

void InProcessServer::runAndWait(const std::function<void(ServerStore&)>& fn) {
  Impl* d = d_.get();
  if (!d->thread || QThread::currentThread() == d->thread.get()) {
    fn(*d->store);
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      d->context.get(),
      [d, &fn, &error] {
        try {
          fn(*d->store);
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

files::DocumentAccess InProcessServer::documentAccess() {
  // The file service calls it on the thread that owns the server, which is also where the server
  // is destroyed: the check cannot race with the destruction.
  using Judge = std::function<void(RuleLookups&, const files::DocumentReadRule&)>;
  return [this, alive = std::weak_ptr<int>(d_->alive)](const Judge& judge) {
    if (alive.expired()) {
      RuleLookups none([](const QString&) -> std::optional<Document> {
        throwError(ErrorCode::Unavailable, QStringLiteral("The document store is closed"));
      });
      const files::DocumentReadRule closed = [](const QString&, const QString&) -> bool {
        throwError(ErrorCode::Unavailable, QStringLiteral("The document store is closed"));
      };
      judge(none, closed);
      return;
    }
    runAndWait([&judge](ServerStore& store) {
      RuleLookups lookups = store.lookups();
      // The store's own read rules, on the document as stored, with the request's lookups.
      const files::DocumentReadRule reads = [&store, &lookups](const QString& uid, const QString& path) {
        const std::optional<Document>& stored = lookups.get(path);
        return store.canRead(Caller::user(uid), path, stored ? &*stored : nullptr, lookups);
      };
      judge(lookups, reads);
    });
  };
}

Caller InProcessServer::authenticate(const QString& idToken) const {
  if (idToken.isEmpty()) return Caller::anonymous();
  std::optional<Caller> caller = d_->verifier ? d_->verifier(idToken) : std::nullopt;
  // Only the verifier can make a caller: no token is taken at its word, and none is a backend.
  if (!caller || caller->backend)
    throwError(ErrorCode::Unauthenticated, QStringLiteral("The request's ID token is not valid"));
  return *caller;
}

DocumentResponse InProcessServer::getDocument(const Caller& caller, const QString& path) {
  DocumentResponse r;
  r.document = d_->store->get(caller, path);
  r.readTime = d_->store->now();
  return r;
}

QueryResponse InProcessServer::runQuery(const Caller& caller, const Query& query) {
  QueryResult result = d_->store->runQuery(caller, query);
  return QueryResponse{std::move(result.documents), result.readTime};
}

qint64 InProcessServer::count(const Caller& caller, const Query& query) { return d_->store->count(caller, query); }

void InProcessServer::commit(const Caller& caller, const QList<Write>& writes, const QString& batchKey,
                             const std::function<void(std::exception_ptr, const CommitResponse&)>& reply) {
  const bool outer = !d_->buffering;
  d_->buffering = true;
  if (outer) d_->buffered.clear();
  CommitResponse response;
  std::exception_ptr error;
  try {
    bool replayed = false;
    response.result = d_->store->commit(caller, writes, batchKey, &replayed);
    RuleLookups lookups = d_->store->lookups();
    if (replayed) {
      // Nothing changed now: the writer gets the documents as they are, which is at least as new
      // as what its first commit left.
      QSet<QString> seen;
      for (const Write& w : writes) {
        if (w.kind == WriteKind::Verify || seen.contains(w.path)) continue;
        seen.insert(w.path);
        std::optional<Document> current = d_->store->get(Caller::backendService(), w.path);
        if (current && !d_->store->canRead(caller, w.path, &*current, lookups)) continue;
        response.documents.emplace_back(w.path, std::move(current));
      }
    }
    for (const ChangeBatch& batch : d_->buffered) {
      if (batch.commitTime != response.result.commitTime) continue;
      for (const backend::DocumentChange& c : batch.changes) {
        if (c.after && !d_->store->canRead(caller, c.path, &*c.after, lookups)) continue;
        response.documents.emplace_back(c.path, c.after);
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!outer) {
    reply(error, response);
    return;
  }
  d_->buffering = false;
  reply(error, response);
  for (const ChangeBatch& batch : std::exchange(d_->buffered, {})) d_->process(batch);
}

quint64 InProcessServer::addWatch(const Caller& caller, const WatchTarget& target, WatchSink sink) {
  Watch w{caller, target, std::move(sink), {}, {}};
  WatchEvent reset;
  reset.kind = WatchEvent::Kind::Reset;
  try {
    if (!target.query) w.target.documentPath = ResourcePath::document(target.documentPath).toString();
    d_->snapshot(w, reset);
  } catch (...) {
    WatchEvent error;
    error.kind = WatchEvent::Kind::Error;
    error.error = std::current_exception();
    w.sink(error);
    return 0;
  }
  const quint64 id = d_->nextWatch++;
  w.sink(reset);
  Watch& added = d_->watches.emplace(id, std::move(w)).first->second;
  d_->indexWatch(id, added);
  return id;
}

void InProcessServer::removeWatch(quint64 id) { d_->eraseWatch(id); }

int InProcessServer::watchCount() const { return int(d_->watches.size()); }

qint64 InProcessServer::watchVisits() const { return d_->visits; }

}  // namespace dorv::platform::backend
