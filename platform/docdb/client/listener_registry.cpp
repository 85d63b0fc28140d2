#include "platform/docdb/client/listener_registry.h"

#include "platform/docdb/client/local_view.h"
#include "platform/docdb/client/query_view.h"

namespace dorv::platform::docdb {

namespace {

bool isUnavailable(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return e.code() == ErrorCode::Unavailable;
  } catch (...) {
  }
  return false;
}

}  // namespace

ListenerRegistry::ListenerRegistry(const SyncStatus& status, Transport& transport, LocalView& view, CacheAccess& cache,
                                   TurnSlicer& slicer, std::weak_ptr<void> owner)
    : status_(status), transport_(transport), view_(view), cache_(cache), slicer_(slicer), owner_(std::move(owner)) {}

Listener* ListenerRegistry::find(int id) const {
  auto it = listeners_.find(id);
  return it == listeners_.end() ? nullptr : it->second.get();
}

int ListenerRegistry::add(std::shared_ptr<Listener> listener) {
  listener->id = nextId_++;
  listeners_.emplace(listener->id, listener);
  return listener->id;
}

void ListenerRegistry::remove(int id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  if (it->second->watch) transport_.unwatch(it->second->watch);
  std::shared_ptr<Listener> gone = std::move(it->second);
  listeners_.erase(it);
  if (gone.use_count() != 1) return;  // still in use on this turn: freed with its last holder
  // Its documents (thousands for a large query) are freed on the cache's worker; the rest (the
  // sinks among it) here.
  struct Documents {
    QSet<QString> members;
    PersistentList<std::pair<QString, LocalDocument>> last;
    QHash<QString, Document> lastByPath;
    std::optional<QuerySnapshot::DocumentList> shown;
    QHash<QString, Timestamp> acknowledged;
  };
  letGo(cache_.worker(), std::make_shared<Documents>(Documents{std::move(gone->members), std::move(gone->last),
                                                               std::move(gone->lastByPath), std::move(gone->shown),
                                                               std::move(gone->acknowledged)}));
}

void ListenerRegistry::unwatchAll() {
  for (auto& [id, l] : listeners_) {
    if (l->watch) transport_.unwatch(l->watch);
    l->watch = 0;
    l->current = false;
  }
}

void ListenerRegistry::closeAll() {
  Map listeners = std::move(listeners_);
  listeners_.clear();
  for (auto& [id, l] : listeners) {
    if (l->watch) transport_.unwatch(l->watch);
    l->watch = 0;
    if (l->documentSink) l->documentSink->close();
    if (l->querySink) l->querySink->close();
  }
}

void ListenerRegistry::watch(int listenerId, const QString& token, quint64 epoch) {
  Listener* l = find(listenerId);
  if (!l || l->watch) return;
  WatchTarget target;
  if (l->query)
    target.query = l->query;
  else
    target.documentPath = l->documentPath;
  std::weak_ptr<void> owner = owner_;
  l->watch =
      transport_.watch(token, target, [this, owner, listenerId, epoch](const std::shared_ptr<const WatchEvent>& event) {
        if (const std::shared_ptr<void> alive = owner.lock()) onWatchEvent(listenerId, epoch, event);
      });
}

void ListenerRegistry::onWatchEvent(int listenerId, quint64 epoch, const std::shared_ptr<const WatchEvent>& shared) {
  const WatchEvent& event = *shared;
  if (epoch != status_.epoch || status_.shutDown) return;
  auto it = listeners_.find(listenerId);
  if (it == listeners_.end()) return;
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  if (event.kind == WatchEvent::Kind::Error) {
    l.watch = 0;
    if (watchAgain_ && isUnavailable(event.error)) {
      // The server is there but its store is not: the listener waits (showing what it had) and
      // asks again soon, so that it follows the store within seconds of its return.
      using namespace std::chrono_literals;
      const int ends = std::min(l.unavailableEnds++, 4);
      watchAgain_(listenerId, std::chrono::milliseconds(500) * (1 << ends));
      return;
    }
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
  l.unavailableEnds = 0;
  if (l.applying) {
    l.applying->later.emplace_back(epoch, shared);
    return;
  }
  if (l.query && event.kind == WatchEvent::Kind::Reset && event.documents.size() > kApplySlice) {
    beginReset(l, epoch, shared);
    return;
  }
  QSet<QString> changed;
  std::vector<CachedDocument> toCache;
  QStringList added, removed;
  auto take = [&](const Document& d) {
    if (view_.applyRemote(d.path, d, event.readTime)) changed.insert(d.path);
    toCache.push_back(CachedDocument{d.path, d, event.readTime});
  };
  auto gone = [&](const QString& p) {
    if (view_.applyRemote(p, std::nullopt, event.readTime)) changed.insert(p);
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
  cache_.persist(std::move(toCache));
  if (l.query && cache_.available()) {
    const QString targetId = l.query->canonicalId();
    const bool reset = event.kind == WatchEvent::Kind::Reset;
    const QStringList members = reset ? QStringList(l.members.begin(), l.members.end()) : QStringList();
    cache_.post(
        [targetId, reset, members, added, removed](LocalCache& c) {
          if (reset)
            c.resetTarget(targetId, members);
          else
            c.updateTarget(targetId, added, removed);
        },
        "document cache target write failed:");
  }
  if (event.kind == WatchEvent::Kind::Reset) {
    queries_->recompute(l);
  } else {
    QSet<QString> touched = changed;
    for (const Document& d : event.documents) touched.insert(d.path);
    for (const QString& p : event.removed) touched.insert(p);
    for (const QString& p : event.deleted) touched.insert(p);
    touched.unite(caughtUp);
    // The first answer of the server changes the metadata of every document: computed whole.
    if (!wasCurrent)
      queries_->recompute(l);
    else
      queries_->recomputeChanged(l, touched);
  }
  queries_->showConfirmed(l, caughtUp);
  queries_->refresh(changed, l.id);
}

void ListenerRegistry::beginReset(Listener& l, quint64 epoch, const std::shared_ptr<const WatchEvent>& shared) {
  const WatchEvent& event = *shared;
  auto apply = std::make_shared<ResetApply>();
  apply->event = shared;
  apply->epoch = epoch;
  apply->members.reserve(qsizetype(event.documents.size()));
  apply->changed.reserve(qsizetype(event.documents.size()) + l.members.size());
  // Grown here in one go rather than rehashed halfway through, on a turn that does little else: the
  // sets grown a slice at a time rehash whole in one of the apply step's turns (about 10 ms of CPU
  // at 100,000 documents, against under 1 ms for the three reservations).
  view_.reserve(qsizetype(event.documents.size()));
  l.applying = apply;
  if (cache_.available()) {
    // Stored now, so the cache takes the events of every watch in the order they came.
    const QString targetId = l.query->canonicalId();
    std::shared_ptr<const WatchEvent> answer = apply->event;
    cache_.post(
        [targetId, answer](LocalCache& c) {
          std::vector<CachedDocument> documents;
          documents.reserve(answer->documents.size());
          QStringList members;
          members.reserve(qsizetype(answer->documents.size()));
          for (const Document& d : answer->documents) {
            documents.push_back(CachedDocument{d.path, d, answer->readTime});
            members << d.path;
          }
          c.putDocuments(documents);
          c.resetTarget(targetId, members);
        },
        "document cache write failed:");
  }
  const int id = l.id;
  std::weak_ptr<ResetApply> weakApply = apply;
  slicer_.repeat(owner_, [this, id, weakApply] { return resetStep(id, weakApply); });
}

bool ListenerRegistry::resetStep(int listenerId, const std::weak_ptr<ResetApply>& weakApply) {
  if (status_.shutDown) return true;
  auto it = listeners_.find(listenerId);
  std::shared_ptr<ResetApply> apply = weakApply.lock();
  if (it == listeners_.end() || !apply || it->second->applying != apply) return true;
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  const std::vector<Document>& documents = apply->event->documents;
  if (apply->applied < documents.size()) {
    Slices slices{apply->applied, documents.size(), kApplySlice};
    slices.next([&](size_t i) {
      const Document& d = documents[i];
      if (view_.applyRemote(d.path, d, apply->event->readTime)) apply->changed.insert(d.path);
      apply->members.insert(d.path);
    });
    apply->applied = slices.at;
    return false;
  }
  // All of it is in: the documents that left the result, then the result itself, on a turn each.
  // A slice of the walk through the earlier members per turn, like the apply step's.
  if (!apply->diffed) {
    constexpr size_t kDiffSlice = 8 * kApplySlice;  // a lookup each, far cheaper than an apply
    if (!apply->diffAt) {
      apply->before = l.members;
      apply->diffAt = apply->before.cbegin();
    }
    QSet<QString>::const_iterator& at = *apply->diffAt;
    for (size_t n = 0; n < kDiffSlice && at != apply->before.cend(); ++at, ++n)
      if (!apply->members.contains(*at)) apply->changed.insert(*at);
    if (at == apply->before.cend()) {
      apply->diffed = true;
      apply->diffAt.reset();
      letGo(cache_.worker(), std::make_shared<QSet<QString>>(std::move(apply->before)));
    }
    return false;
  }
  // The other listeners hear of the changed documents on a turn of their own.
  if (!apply->othersTold) {
    apply->othersTold = true;
    queries_->refresh(apply->changed, l.id);
    return false;
  }
  // The answer is the server's state even when the connection (or the user) changed meanwhile, as
  // it would have been had it been taken in at once; only then is the listener no longer current.
  l.members = std::move(apply->members);
  if (apply->epoch == status_.epoch) l.current = true;
  const QSet<QString> caughtUp = catchUp(l, apply->event->readTime);
  l.applying.reset();
  queries_->recompute(l);
  queries_->showConfirmed(l, caughtUp);
  letGo(cache_.worker(), std::move(apply->event));
  letGo(cache_.worker(), std::make_shared<QSet<QString>>(std::move(apply->changed)));
  // Each waiting event goes through onWatchEvent, which drops a stale one and queues the rest again
  // behind a new full answer.
  for (const auto& [epoch, e] : std::as_const(apply->later)) onWatchEvent(listenerId, epoch, e);
  return true;
}

QSet<QString> ListenerRegistry::catchUp(Listener& l, Timestamp readTime) {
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

}  // namespace dorv::platform::docdb
