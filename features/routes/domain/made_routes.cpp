/*
 * Merges several live route queries into one sorted list. The query observers and the cancel
 * function share one State: each answer replaces its query's slot in latest, and publish then
 * rebuilds the whole list from the slots filled so far. Slot 0 belongs to the creator query, and
 * nothing is sent before it is filled.
 */
#include "features/routes/domain/made_routes.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/docdb/client/database.h"

namespace dorv::routes {

using platform::async::Stream;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;

namespace {

// Dividing microseconds by 1000 makes documents from the same millisecond tie; a missing or
// differently typed value counts as 0.
qint64 createdMs(const DocumentSnapshot& doc) {
  const platform::docdb::Value v = doc.data().value(QStringLiteral("createdAt"));
  return v.type() == platform::docdb::ValueType::Timestamp ? v.toTimestamp().micros / 1000 : 0;
}

}  // namespace

Stream<QList<DocumentSnapshot>> watchMadeRoutes(platform::docdb::Database& db, QString uid, int limit, bool outdoor) {
  // The callback keeps only this pointer, so the database must still exist when the callback runs.
  platform::docdb::Database* database = &db;
  return Stream<QList<DocumentSnapshot>>::create([database, uid, limit,
                                                  outdoor](platform::async::Sink<QList<DocumentSnapshot>> sink) {
    struct State {
      std::vector<std::optional<QuerySnapshot>> latest;
      std::vector<platform::async::Subscription> subscriptions;
      bool closed = false;
    };
    auto state = std::make_shared<State>();
    std::vector<platform::docdb::QueryReference> queries;
    // The order here fixes the slots: creator then co-author for "routes", and with outdoor the
    // same pair for "problems" in slots 2 and 3.
    for (const QString& group : outdoor ? QStringList{QStringLiteral("routes"), QStringLiteral("problems")}
                                        : QStringList{QStringLiteral("routes")}) {
      const auto base = database->collectionGroup(group);
      queries.push_back(
          base.where("creatorId", "==", uid).orderBy("createdAt", platform::docdb::Direction::Descending).limit(limit));
      queries.push_back(base.where("coAuthorIds", "array-contains", uid)
                            .orderBy("createdAt", platform::docdb::Direction::Descending)
                            .limit(limit));
    }
    // The slots have to exist before the first listen, since an observer writes to its slot by
    // index.
    state->latest.resize(queries.size());
    auto publish = [state, sink, limit] {
      if (state->closed || !state->latest[0]) return;
      QHash<QString, DocumentSnapshot> byPath;
      QStringList order;
      for (const std::optional<QuerySnapshot>& snapshot : state->latest) {
        if (!snapshot) continue;
        for (const DocumentSnapshot& doc : snapshot->docs()) {
          // A document found by two queries is listed once: it keeps the place of its first
          // appearance but takes the content from the later slot.
          if (!byPath.contains(doc.path())) order.append(doc.path());
          byPath.insert(doc.path(), doc);
        }
      }
      QList<DocumentSnapshot> docs;
      for (const QString& path : order) docs.append(byPath.value(path));
      // The sort is stable, so documents with equal times stay in slot order instead of swapping
      // between updates.
      std::stable_sort(docs.begin(), docs.end(), [](const DocumentSnapshot& a, const DocumentSnapshot& b) {
        return createdMs(a) > createdMs(b);
      });
      // The limit applies again after merging, because four queries with limit 100 can bring up to
      // 400 documents.
      sink.add(docs.mid(0, limit));
    };
    for (size_t i = 0; i < queries.size(); ++i) {
      platform::async::Observer<QuerySnapshot> observer;
      observer.onData = [state, i, publish](const QuerySnapshot& snapshot) {
        state->latest[i] = snapshot;
        publish();
      };
      // Only the creator query's errors reach the listener; the others keep their last answer.
      observer.onError = [sink, i](std::exception_ptr error) {
        if (i == 0) sink.addError(error);
      };
      state->subscriptions.push_back(queries[i].snapshots().listen(observer));
    }
    // The flag is set before cancelling, so an answer that still arrives meanwhile publishes
    // nothing.
    return [state] {
      state->closed = true;
      for (platform::async::Subscription& s : state->subscriptions) s.cancel();
    };
  });
}

}  // namespace dorv::routes
