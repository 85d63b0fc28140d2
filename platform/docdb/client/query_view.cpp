#include "platform/docdb/client/query_view.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

#include "platform/docdb/client/cache_access.h"
#include "platform/docdb/client/cache_worker.h"
#include "platform/docdb/client/listener_registry.h"
#include "platform/docdb/client/local_view.h"
#include "platform/docdb/client/write_queue.h"

namespace dorv::platform::docdb {

namespace {

// Rounds of a background result that documents changed during, before it is shown as it is and
// the changes applied on top.
constexpr int kMaxFillRounds = 4;

}  // namespace

QueryResult computeQueryResult(const LocalQuery& query, LocalEntries candidates, const ResultList& last, bool fromCache,
                               bool includeMetadata, bool emitted, SnapshotMetadata lastMetadata, bool forListener) {
  QueryResult r;
  LocalEntries next;
  next.reserve(candidates.size());
  for (LocalEntry& e : candidates)
    if (query.matches(e.second.document)) next.push_back(std::move(e));
  // Candidates that come in the query's order (a server's answer read in its order) are checked
  // in one pass and kept as they are; the pass stops at the first pair out of order.
  const auto before = [&](const LocalEntry& a, const LocalEntry& b) {
    return query.compare(a.second.document, b.second.document) < 0;
  };
  if (!std::is_sorted(next.begin(), next.end(), before)) {
    std::sort(next.begin(), next.end(), before);
    r.sorted = true;
  }
  if (const auto limit = query.query().limitCount(); limit && qint64(next.size()) > *limit) {
    if (query.query().limitType() == LimitType::First)
      next.erase(next.begin() + *limit, next.end());
    else
      next.erase(next.begin(), next.end() - *limit);
  }
  r.pending = std::count_if(next.begin(), next.end(), [](const LocalEntry& e) { return e.second.hasPendingWrites; });
  r.metadata = SnapshotMetadata{r.pending > 0, fromCache};

  // Changes as they apply in order: removals (from the old list), then additions and
  // modifications at their new places.
  std::vector<DocumentChange>& changes = r.changes;
  bool metadataOnly = false;
  if (last.empty()) {
    changes.reserve(next.size());
    for (size_t i = 0; i < next.size(); ++i)
      changes.push_back(DocumentChange{DocumentChange::Type::Added,
                                       DocumentSnapshot(next[i].first, next[i].second, fromCache), -1, int(i)});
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
      changes.push_back(DocumentChange{DocumentChange::Type::Removed,
                                       DocumentSnapshot(p, *oldByPath.value(p), fromCache), int(current.size()), -1});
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
      changes.push_back(
          DocumentChange{DocumentChange::Type::Modified, DocumentSnapshot(p, d, fromCache), oldIndex, int(i)});
    }
  }
  if (emitted) {
    const bool metadataChanged = r.metadata != lastMetadata || metadataOnly;
    r.silent = changes.empty() && !(includeMetadata && metadataChanged);
  }
  // The listener keeps the list even when nothing is delivered, so that its next change is made in
  // place rather than by building the whole list on the UI thread.
  std::vector<DocumentSnapshot> docs;
  docs.reserve(next.size());
  for (const auto& [p, d] : next) docs.emplace_back(p, d, fromCache);
  r.docs = QuerySnapshot::DocumentList(std::move(docs));
  if (forListener) {
    r.nextByPath.reserve(qsizetype(next.size()));
    for (const auto& [p, d] : next) r.nextByPath.insert(p, d.document);
    r.next = ResultList(std::move(next));
  }
  return r;
}

QueryView::QueryView(const SyncStatus& status, ListenerRegistry& listeners, const LocalView& view,
                     const WriteQueue& pending, CacheWorker* computeWorker, TurnSlicer& slicer,
                     std::weak_ptr<void> owner)
    : status_(status),
      listeners_(listeners),
      view_(view),
      pending_(pending),
      computeWorker_(computeWorker),
      slicer_(slicer),
      owner_(std::move(owner)) {}

bool QueryView::registered(const Listener& l) const { return listeners_.contains(l.id); }

std::shared_ptr<QSet<QString>> QueryView::watchChanges() {
  auto seen = std::make_shared<QSet<QString>>();
  readers_.push_back(seen);
  return seen;
}

void QueryView::refreshAll() {
  auto listeners = listeners_.snapshot();
  for (auto& [id, l] : listeners) recompute(*l);
}

void QueryView::refresh(const QSet<QString>& changedPaths, int skip) {
  if (changedPaths.isEmpty()) return;
  for (auto it = readers_.begin(); it != readers_.end();) {
    if (auto seen = it->lock()) {
      seen->unite(changedPaths);
      ++it;
    } else {
      it = readers_.erase(it);
    }
  }
  auto listeners = listeners_.snapshot();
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
        if (view == views.end()) view = views.insert(p, view_.view(p));
        if (*view && l->local->matches((*view)->document)) {
          affected = true;
          break;
        }
        // Shown documents matter too: a rolled-back write may leave nothing to show.
        if (l->lastByPath.contains(p)) {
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

void QueryView::recomputeChanged(Listener& l, const QSet<QString>& changedPaths) {
  if (l.fill) {
    // The result under way may have read these documents already: they are redone before it is shown.
    for (const QString& p : changedPaths)
      if (l.query->coversPath(p)) l.fill->dirty.insert(p);
  }
  if (l.fill || l.applying) {
    // Until the new result is ready the listener keeps its last one, with these changes shown at
    // once where that can be done in place.
    if ((l.fill && l.fill->frozen) || !l.emitted || l.query->limitCount() || !l.cacheLoaded || changedPaths.size() > 64)
      return;
  } else if (!l.query || !l.emitted || l.query->limitCount() || !l.cacheLoaded || changedPaths.size() > 64) {
    // Limited results are small and may need documents from beyond their end: computed whole.
    recompute(l);
    return;
  }
  if (status_.shutDown || !registered(l)) return;
  const Query& query = *l.query;
  // What is shown while a new result is prepared keeps the metadata it was shown with, and its
  // documents until the new result says otherwise.
  const bool interim = l.fill || l.applying;
  const bool fromCache = interim ? l.lastMetadata.isFromCache : !l.current;
  std::vector<DocumentChange> changes;
  bool metadataOnly = false;
  auto& list = l.last;
  // The shown list follows every edit of `last` while it is of the same origin; otherwise it is
  // built again when a snapshot goes out.
  if (l.shown && l.shownFromCache != fromCache) l.shown.reset();
  std::optional<QuerySnapshot::DocumentList>& shown = l.shown;
  bool edited = false;
  // Places by binary search: the result is in the query's order, and the order is total.
  auto placeOf = [&](const Document& d) -> size_t {
    return list.partitionPoint([&](const LocalEntry& e) { return l.local->compare(e.second.document, d) < 0; });
  };
  auto indexOf = [&](const QString& p) -> qsizetype {
    auto it = l.lastByPath.constFind(p);
    return it == l.lastByPath.constEnd() ? -1 : qsizetype(placeOf(*it));
  };
  auto eraseAt = [&](qsizetype at) {
    const LocalEntry& e = list[size_t(at)];
    if (e.second.hasPendingWrites) --l.lastPending;
    l.lastByPath.remove(e.first);
    list.erase(size_t(at));
    if (shown) shown->erase(size_t(at));
    edited = true;
  };
  auto insertAt = [&](qsizetype at, const QString& p, LocalDocument d, const DocumentSnapshot& snapshot) {
    if (d.hasPendingWrites) ++l.lastPending;
    l.lastByPath.insert(p, d.document);
    list.insert(size_t(at), {p, std::move(d)});
    if (shown) shown->insert(size_t(at), snapshot);
    edited = true;
  };
  for (const QString& p : changedPaths) {
    if (!query.coversPath(p)) continue;
    const qsizetype oldIndex = indexOf(p);
    std::optional<LocalDocument> local;
    if (l.members.contains(p) || pending_.pendingByPath().contains(p) || l.acknowledged.contains(p) ||
        (interim && oldIndex >= 0)) {
      local = view_.view(p);
      if (local && !l.local->matches(local->document)) local.reset();
    }
    if (oldIndex < 0 && !local) continue;
    if (oldIndex >= 0 && !local) {
      changes.push_back(DocumentChange{DocumentChange::Type::Removed,
                                       DocumentSnapshot(p, list[size_t(oldIndex)].second, fromCache), int(oldIndex),
                                       -1});
      eraseAt(oldIndex);
      continue;
    }
    if (oldIndex < 0) {
      const qsizetype at = qsizetype(placeOf(local->document));
      changes.push_back(
          DocumentChange{DocumentChange::Type::Added, DocumentSnapshot(p, *local, fromCache), -1, int(at)});
      insertAt(at, p, std::move(*local), changes.back().document);
      continue;
    }
    const LocalDocument& old = list[size_t(oldIndex)].second;
    const bool dataChanged = !sameLocal(*local, old);
    const bool pendingChanged = local->hasPendingWrites != old.hasPendingWrites;
    if (!dataChanged && !(pendingChanged && l.includeMetadata)) {
      if (pendingChanged) {
        metadataOnly = true;
        l.lastPending += local->hasPendingWrites ? 1 : -1;
        if (shown) shown->set(size_t(oldIndex), DocumentSnapshot(p, *local, fromCache));
        edited = true;
      }
      l.lastByPath.insert(p, local->document);
      list.set(size_t(oldIndex), {p, std::move(*local)});
      continue;
    }
    eraseAt(oldIndex);
    const qsizetype at = qsizetype(placeOf(local->document));
    changes.push_back(
        DocumentChange{DocumentChange::Type::Modified, DocumentSnapshot(p, *local, fromCache), int(oldIndex), int(at)});
    insertAt(at, p, std::move(*local), changes.back().document);
  }
  const SnapshotMetadata metadata{l.lastPending > 0, fromCache};
  const bool metadataChanged = metadata != l.lastMetadata || metadataOnly;
  // A result prepared in the background is diffed against `last`: it notes that this one moved.
  if (edited || metadataChanged) ++l.lastVersion;
  l.lastMetadata = metadata;
  if (changes.empty() && !(l.includeMetadata && metadataChanged)) return;
  if (!shown) {
    std::vector<DocumentSnapshot> docs;
    docs.reserve(list.size());
    for (const auto& [p, d] : list) docs.emplace_back(p, d, fromCache);
    shown = QuerySnapshot::DocumentList(std::move(docs));
  }
  l.shownFromCache = fromCache;
  l.shownPending = metadata.hasPendingWrites;
  l.querySink->add(QuerySnapshot(*shown, std::move(changes), metadata));
}

void QueryView::recompute(Listener& l) {
  if (!l.cacheLoaded || status_.shutDown || !registered(l)) return;
  const bool fromCache = !l.current;
  if (!l.query) {
    bool known = false;
    std::optional<LocalDocument> local = view_.view(l.documentPath, &known);
    // Unknown while the server may still answer: wait for it rather than claim the document is missing.
    if (!known && !l.current && status_.online) return;
    const SnapshotMetadata metadata{local && local->hasPendingWrites, fromCache};
    if (l.emitted) {
      const bool dataChanged =
          local.has_value() != l.lastDocument.has_value() || (local && !sameLocal(*local, *l.lastDocument));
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
  std::vector<QString> others;
  for (auto it = pending_.pendingByPath().begin(); it != pending_.pendingByPath().end(); ++it)
    if (query.coversPath(it.key()) && !l.members.contains(it.key())) others.push_back(it.key());
  for (auto it = l.acknowledged.begin(); it != l.acknowledged.end(); ++it)
    if (!l.members.contains(it.key()) && !pending_.pendingByPath().contains(it.key())) others.push_back(it.key());
  if (size_t(l.members.size()) + others.size() >= kBackgroundResultSize && computeWorker_) {
    startFill(l, std::move(others));
    return;
  }
  std::vector<QString> paths;
  paths.reserve(size_t(l.members.size()) + others.size());
  for (const QString& p : std::as_const(l.members)) paths.push_back(p);
  for (QString& p : others) paths.push_back(std::move(p));
  LocalEntries candidates;
  candidates.reserve(paths.size());
  for (const QString& p : paths) {
    std::optional<LocalDocument> local = view_.view(p);
    if (local) candidates.emplace_back(p, std::move(*local));
  }
  installResult(l, computeQueryResult(*l.local, std::move(candidates), l.last, fromCache, l.includeMetadata, l.emitted,
                                      l.lastMetadata));
  refillIfOverlaid(l);
}

void QueryView::refillIfOverlaid(Listener& l) {
  if (!l.query->limitCount() || l.current || !l.cacheCapped || l.refilling || !refill_) return;
  qsizetype overlays = 0;
  for (auto it = pending_.pendingByPath().begin(); it != pending_.pendingByPath().end(); ++it)
    if (l.query->coversPath(it.key())) ++overlays;
  if (overlays <= l.cacheOverlays) return;
  l.refilling = true;
  refill_(l.id);
}

void QueryView::installResult(Listener& l, QueryResult result) {
  const bool fromCache = !l.current;
  if (!l.emitted && fromCache && result.next.empty() && !l.targetKnown && status_.online) return;
  ++l.lastVersion;
  // The replaced state may be large: it is freed on the worker.
  if (computeWorker_ && l.last.size() >= kBackgroundResultSize) {
    auto old =
        std::make_shared<std::tuple<ResultList, QHash<QString, Document>, std::optional<QuerySnapshot::DocumentList>>>(
            std::move(l.last), std::move(l.lastByPath), std::move(l.shown));
    letGo(computeWorker_, std::move(old));
  }
  l.last = std::move(result.next);
  l.lastByPath = std::move(result.nextByPath);
  l.lastPending = result.pending;
  l.lastMetadata = result.metadata;
  l.shown = std::move(result.docs);
  l.shownFromCache = fromCache;
  if (result.silent) return;
  l.emitted = true;
  l.shownPending = result.metadata.hasPendingWrites;
  l.querySink->add(QuerySnapshot(*l.shown, std::move(result.changes), result.metadata));
}

void QueryView::startFill(Listener& l, std::vector<QString> others) {
  auto fill = std::make_shared<QueryFill>();
  fill->members = l.members;
  fill->nextMember = fill->members.constBegin();
  fill->others = std::move(others);
  fill->candidates.reserve(size_t(fill->members.size()) + fill->others.size());
  fill->fromCache = !l.current;
  l.fill = fill;
  const int id = l.id;
  std::weak_ptr<QueryFill> weakFill = fill;
  slicer_.repeat(owner_, [this, id, weakFill] { return fillStep(id, weakFill); });
}

bool QueryView::fillStep(int listenerId, const std::weak_ptr<QueryFill>& weakFill) {
  if (status_.shutDown) return true;
  Listener* found = listeners_.find(listenerId);
  std::shared_ptr<QueryFill> fill = weakFill.lock();
  if (!found || !fill || found->fill != fill) return true;
  Listener& l = *found;
  // Documents read in an earlier slice that changed since are in `dirty`, and are brought up to
  // date once the result is delivered.
  const size_t members = size_t(fill->members.size());
  Slices slices{fill->gathered, members + fill->others.size(), kGatherSlice};
  const bool more = slices.next([&](size_t i) {
    // The slices go through the indexes in order: the members first, one after the other.
    const QString& p = i < members ? *fill->nextMember++ : fill->others[i - members];
    std::optional<LocalDocument> local = view_.view(p);
    if (local) fill->candidates.emplace_back(p, std::move(*local));
  });
  fill->gathered = slices.at;
  if (more) return false;
  LocalEntries candidates = std::move(fill->candidates);
  fill->candidates = {};
  // The paths are freed on the worker (the members' copy may be the last one).
  letGo(computeWorker_, std::make_shared<std::pair<QSet<QString>, std::vector<QString>>>(std::move(fill->members),
                                                                                         std::move(fill->others)));
  fill->members = {};
  fill->others = {};
  LocalEntries add = retake(l, fill->dirty);
  postCompute(l, fill, std::move(candidates), {}, fill->dirty, std::move(add));
  return true;
}

LocalEntries QueryView::retake(const Listener& l, const QSet<QString>& changed) const {
  LocalEntries add;
  for (const QString& p : changed) {
    if (!l.members.contains(p) && !pending_.pendingByPath().contains(p) && !l.acknowledged.contains(p)) continue;
    std::optional<LocalDocument> local = view_.view(p);
    if (local) add.emplace_back(p, std::move(*local));
  }
  return add;
}

void QueryView::postCompute(Listener& l, const std::shared_ptr<QueryFill>& fill, LocalEntries candidates,
                            ResultList base, QSet<QString> drop, LocalEntries add) {
  // From here on, changes are noted for the next round.
  fill->dirty.clear();
  fill->lastVersion = l.lastVersion;
  ++fill->rounds;
  struct Input {
    LocalEntries candidates;
    ResultList base;
    QSet<QString> drop;
    LocalEntries add;
  };
  auto input = std::make_shared<Input>(Input{std::move(candidates), std::move(base), std::move(drop), std::move(add)});
  // The earlier state stays with the listener: it keeps showing it, and a full recompute may still
  // replace this fill. (A copy of a persistent list shares its nodes.)
  auto last = std::make_shared<const ResultList>(l.last);
  auto result = std::make_shared<QueryResult>();
  const LocalQuery query = *l.local;
  const bool fromCache = fill->fromCache, includeMetadata = l.includeMetadata, emitted = l.emitted;
  const SnapshotMetadata lastMetadata = l.lastMetadata;
  const int listenerId = l.id;
  std::weak_ptr<void> owner = owner_;
  std::weak_ptr<QueryFill> weakFill = fill;
  computeWorker_->post(
      [input, last, result, query, fromCache, includeMetadata, emitted, lastMetadata] {
        // The candidates are put together here rather than on the UI thread.
        LocalEntries candidates = std::move(input->candidates);
        candidates.reserve(candidates.size() + input->base.size() + input->add.size());
        for (const LocalEntry& e : input->base) candidates.push_back(e);
        if (!input->drop.isEmpty())
          candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                          [&](const LocalEntry& e) { return input->drop.contains(e.first); }),
                           candidates.end());
        for (LocalEntry& e : input->add) candidates.push_back(std::move(e));
        *input = {};
        *result =
            computeQueryResult(query, std::move(candidates), *last, fromCache, includeMetadata, emitted, lastMetadata);
      },
      [this, owner, listenerId, weakFill, result, last]() mutable {
        // The last holder of the earlier list may be this: it is freed on the worker.
        letGo(computeWorker_, std::move(last));
        const std::shared_ptr<void> alive = owner.lock();
        if (alive && !status_.shutDown) computed(listenerId, weakFill, std::move(*result));
      });
}

void QueryView::computed(int listenerId, const std::weak_ptr<QueryFill>& weakFill, QueryResult result) {
  // A result that is not used (its listener gone, or a full recompute replacing it) is freed on the
  // worker: a large one takes a while to free.
  const auto discard = [&] { letGo(computeWorker_, std::make_shared<QueryResult>(std::move(result))); };
  auto it = listeners_.all().find(listenerId);
  std::shared_ptr<QueryFill> fill = weakFill.lock();
  if (it == listeners_.all().end() || !fill || it->second->fill != fill) return discard();
  std::shared_ptr<Listener> keep = it->second;
  Listener& l = *keep;
  if (fill->fromCache != !l.current) {
    recompute(l);
    return discard();
  }
  const bool lastMoved = l.lastVersion != fill->lastVersion;
  if (lastMoved || !fill->dirty.isEmpty()) {
    if (size_t(fill->dirty.size()) > kGatherSlice) {
      recompute(l);
      return discard();
    }
  }
  if (lastMoved || (!fill->dirty.isEmpty() && fill->rounds < kMaxFillRounds)) {
    // Documents changed, or the listener showed changes, while this was computed: one more round
    // from this result, with those documents as they are now, so that the listener goes straight
    // from what it shows to the current state. After a few rounds (writes faster than the result
    // is computed) the listener shows no more changes until the next round is done.
    if (fill->rounds >= kMaxFillRounds) fill->frozen = true;
    LocalEntries add = retake(l, fill->dirty);
    postCompute(l, fill, {}, std::move(result.next), fill->dirty, std::move(add));
    letGo(computeWorker_, std::make_shared<QueryResult>(std::move(result)));
    return;
  }
  // What changed during the last of many rounds is applied on top.
  const QSet<QString> dirty = std::move(fill->dirty);
  l.fill.reset();
  installResult(l, std::move(result));
  if (!dirty.isEmpty()) recomputeChanged(l, dirty);
}

void QueryView::showConfirmed(Listener& l, const QSet<QString>& caughtUp) {
  if (caughtUp.isEmpty() || l.includeMetadata || !l.shownPending || l.lastMetadata.hasPendingWrites) return;
  if (l.fill || l.applying || !l.emitted || status_.shutDown || !registered(l)) return;
  const bool shown =
      std::any_of(caughtUp.begin(), caughtUp.end(), [&](const QString& p) { return l.lastByPath.contains(p); });
  if (!shown) return;
  const bool fromCache = l.lastMetadata.isFromCache;
  if (!l.shown || l.shownFromCache != fromCache) {
    std::vector<DocumentSnapshot> docs;
    docs.reserve(l.last.size());
    for (const auto& [p, d] : l.last) docs.emplace_back(p, d, fromCache);
    l.shown = QuerySnapshot::DocumentList(std::move(docs));
  }
  l.shownFromCache = fromCache;
  l.shownPending = false;
  l.querySink->add(QuerySnapshot(*l.shown, {}, l.lastMetadata));
}

}  // namespace dorv::platform::docdb
