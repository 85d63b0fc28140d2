/*
 * Turns database streams into the counts shown on the own profile. A snapshot of sends goes into a
 * queue; one drain at a time takes it out, reads the tags of routes it does not know yet, counts
 * them and adds the result to the sink. The queue, the tag cache and the two flags sit in one
 * TagWork shared by the listener, the drain and the stream's cleanup, so a drain that outlives its
 * listener still has valid state and stops at its next check. The providers wire this to the
 * database, and fall back to a silent or an empty stream without one.
 */
#include "features/profile/presentation/profile_providers.h"

#include <QHash>

#include <deque>
#include <memory>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/utils/fs_parse.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/domain/sent_tags.h"
#include "features/routes/domain/made_routes.h"
#include "platform/async/when_all.h"
#include "platform/docdb/client/database.h"

namespace dorv::profile {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::QuerySnapshot;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

// Upper bound of route reads awaited together: 45 unknown routes go out as groups of 20, 20 and 5.
constexpr int kReadGroup = 20;

// A field as the pair's text: a text unchanged, another value in its text form, none as empty.
QString idText(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return {};
    case ValueType::String:
      return v.toString();
    default:
      return v.toString();
  }
}

struct TagWork {
  QHash<QString, QStringList> cache;  // route id -> its tags, for the instance's whole life
  std::deque<QuerySnapshot> pending;
  // Set while a drain runs; a snapshot arriving then is just queued, and the running loop picks it
  // up.
  bool busy = false;
  bool cancelled = false;
};

// Takes the reader by value so that its copy lives in this coroutine's frame: a reader that is
// itself a capturing coroutine lambda needs its closure until the read ends. A failed read becomes
// an empty list, which drain caches like a route without tags.
Task<QStringList> readOrNothing(RouteTagsReader read, QString wallId, QString routeId) {
  try {
    co_return co_await read(std::move(wallId), std::move(routeId));
  } catch (...) {
    co_return QStringList();
  }
}

Task<void> drain(std::shared_ptr<TagWork> work, platform::async::Sink<TagCounts> sink, RouteTagsReader read) {
  work->busy = true;
  while (!work->pending.empty() && !work->cancelled) {
    const QuerySnapshot snapshot = work->pending.front();
    work->pending.pop_front();
    QList<std::pair<QString, QString>> pairs;
    for (const auto& doc : snapshot.docs()) {
      const platform::docdb::Map data = doc.data();
      const QString wallId = idText(data.value(QStringLiteral("wallId")));
      const QString routeId = idText(data.value(QStringLiteral("routeId")));
      if (!wallId.isEmpty() && !routeId.isEmpty()) pairs.append({wallId, routeId});
    }
    QList<std::pair<QString, QString>> missing;
    QSet<QString> asked;
    // pairs keeps repeats, missing does not: a route sent three times is read once, but its tags
    // count three times.
    for (const auto& pair : pairs)
      if (!work->cache.contains(pair.second) && !asked.contains(pair.second)) {
        asked.insert(pair.second);
        missing.append(pair);
      }
    for (qsizetype start = 0; start < missing.size() && !work->cancelled; start += kReadGroup) {
      std::vector<Task<QStringList>> reads;
      const qsizetype end = std::min(missing.size(), start + kReadGroup);
      for (qsizetype i = start; i < end; ++i) reads.push_back(readOrNothing(read, missing[i].first, missing[i].second));
      const std::vector<QStringList> tags = co_await platform::async::whenAll(std::move(reads));
      // Results are matched to routes by position, so tags must be in the order of reads.
      for (qsizetype i = start; i < end; ++i) work->cache.insert(missing[i].second, tags[std::size_t(i - start)]);
    }
    // After a cancel the group in flight is still cached, but nothing reaches the sink.
    if (work->cancelled) break;
    QList<QStringList> perSend;
    perSend.reserve(pairs.size());
    for (const auto& pair : pairs) perSend.append(work->cache.value(pair.second));
    sink.add(countSentTags(perSend));
  }
  work->busy = false;
}

}  // namespace

Stream<TagCounts> sentTagCounts(Stream<QuerySnapshot> sends, RouteTagsReader read) {
  return Stream<TagCounts>::create([sends, read](platform::async::Sink<TagCounts> sink) {
    auto work = std::make_shared<TagWork>();
    // Errors go straight to the sink and do not stop a drain, so one may arrive before the counts
    // of snapshots queued earlier.
    auto sub = std::make_shared<platform::async::Subscription>(sends.listen(
        [work, sink, read](const QuerySnapshot& snapshot) {
          work->pending.push_back(snapshot);
          if (!work->busy) platform::async::detach(drain(work, sink, read));
        },
        [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
    return [work, sub] {
      work->cancelled = true;
      sub->cancel();
    };
  });
}

const platform::state::StreamProvider<int> myRouteCountProvider =
    platform::state::StreamProvider<int>::autoDispose([](platform::state::Ref& ref) {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      platform::docdb::Database* db = ref.watch(core::databaseProvider);
      // Without a user or a database the stream stays silent, so watchers see no count rather than
      // a 0.
      if (!user || !db) return Stream<int>::create([](platform::async::Sink<int>) { return Stream<int>::Cleanup(); });
      return routes::watchMadeRoutes(*db, user->uid, 1000)
          .map([](const QList<platform::docdb::DocumentSnapshot>& routes) { return int(routes.size()); });
    });

const platform::state::StreamProvider<TagCounts>::family<QString> sentRouteTagsProvider =
    platform::state::StreamProvider<TagCounts>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& uid) {
          platform::docdb::Database* db = ref.watch(core::databaseProvider);
          if (!db) return Stream<TagCounts>::value({});
          const auto sends = core::WallSpaceRefs::statsFor(*db)
                                 .where(QStringLiteral("uid"), QStringLiteral("=="), Value(uid))
                                 .where(QStringLiteral("sent"), QStringLiteral("=="), Value(true))
                                 .snapshots();
          return sentTagCounts(sends, [db](QString wallId, QString routeId) -> Task<QStringList> {
            const platform::docdb::DocumentSnapshot doc =
                co_await core::WallSpaceRefs::routeDoc(*db, wallId, routeId).get();
            co_return core::FsParse::stringList(doc.data().value(QStringLiteral("tags")));
          });
        });

}  // namespace dorv::profile
