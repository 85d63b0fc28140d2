/*
 * Stores and watches follow relations as documents of one collection, keyed by docId so that a
 * write reaches the pair's document without a query. Both writes record an analytics event first,
 * then go through the chaos guard and writeSoon. The watchers turn live snapshots into a flag, a
 * list of ids or a count, and startingWith puts a default in front so that a listener has a value
 * before the first snapshot arrives.
 */
#include "features/follows/data/follow_repository_impl.h"

#include "core/analytics/analytics.h"
#include "core/network/chaos_monkey.h"
#include "core/network/write_soon.h"
#include "core/utils/fs_parse.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::follows {

namespace {

using platform::async::Sink;
using platform::async::Stream;
using platform::async::Task;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;
using platform::docdb::Value;

const QString kFollows = QStringLiteral("follows");

// `first` at once, then what `rest` delivers.
template <typename T>
Stream<T> startingWith(T first, std::function<Stream<T>()> rest) {
  return Stream<T>::create([first, rest](Sink<T> sink) -> typename Stream<T>::Cleanup {
    sink.add(first);
    // The listener may have cancelled while it handled `first`; then `rest` is not started and
    // there is nothing to clean up.
    if (!sink.isActive()) return {};
    return rest().template forwardTo<T>(sink, [](const T& value, const Sink<T>& out) { out.add(value); });
  });
}

Stream<QStringList> idsOf(platform::docdb::QueryReference query, QString field) {
  return startingWith<QStringList>({}, [query, field] {
    return query.snapshots().map([field](const QuerySnapshot& snapshot) {
      QStringList ids;
      for (const DocumentSnapshot& doc : snapshot.docs()) {
        // Three documents, one of them with an empty id, give two ids here but 3 in countOf.
        const QString id = core::FsParse::string(doc.data().value(field));
        if (!id.isEmpty()) ids.append(id);
      }
      return ids;
    });
  });
}

Stream<int> countOf(platform::docdb::QueryReference query) {
  return startingWith<int>(0, [query] {
    return query.snapshots().map([](const QuerySnapshot& snapshot) { return int(snapshot.docs().size()); });
  });
}

}  // namespace

Task<void> FollowRepositoryImpl::follow(QString followerId, QString followedId) {
  core::Analytics::instance().track(QStringLiteral("follow"));
  const platform::docdb::DocumentReference ref = db_.collection(kFollows).doc(docId(followerId, followedId));
  // The access rule takes exactly these three fields and wants the server's time in createdAt, so
  // a field added here must be added to the rule's table too.
  const platform::docdb::Map data{{QStringLiteral("followerId"), followerId},
                                  {QStringLiteral("followedId"), followedId},
                                  {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  // The lambda holds its own copies of `ref` and `data`. The bool it yields is dropped, so a
  // caller sees completion or an exception and nothing more.
  Task<bool> writing =
      core::ChaosMonkey::instance().guardFuture<bool>([ref, data] { return core::writeSoon(ref.set(data)); });
  co_await writing;
}

Task<void> FollowRepositoryImpl::unfollow(QString followerId, QString followedId) {
  core::Analytics::instance().track(QStringLiteral("unfollow"));
  const platform::docdb::DocumentReference ref = db_.collection(kFollows).doc(docId(followerId, followedId));
  Task<bool> writing = core::ChaosMonkey::instance().guardFuture<bool>([ref] { return core::writeSoon(ref.remove()); });
  co_await writing;
}

Stream<bool> FollowRepositoryImpl::watchIsFollowing(QString followerId, QString followedId) {
  const platform::docdb::DocumentReference ref = db_.collection(kFollows).doc(docId(followerId, followedId));
  return startingWith<bool>(false, [ref] {
    // The guard wraps the live part alone; the leading false is sent outside it.
    return core::ChaosMonkey::instance().guardStream<bool>(
        [ref] { return ref.snapshots().map([](const DocumentSnapshot& doc) { return doc.exists(); }); });
  });
}

Stream<QStringList> FollowRepositoryImpl::watchFollowerIds(QString uid) {
  // With documents a_b and c_b, the followers of b are a and c: the query fixes one side of the
  // pair and idsOf reads the other.
  return idsOf(db_.collection(kFollows).where("followedId", "==", uid), QStringLiteral("followerId"));
}

Stream<QStringList> FollowRepositoryImpl::watchFollowingIds(QString uid) {
  return idsOf(db_.collection(kFollows).where("followerId", "==", uid), QStringLiteral("followedId"));
}

Stream<int> FollowRepositoryImpl::watchFollowerCount(QString uid) {
  return countOf(db_.collection(kFollows).where("followedId", "==", uid));
}

Stream<int> FollowRepositoryImpl::watchFollowingCount(QString uid) {
  return countOf(db_.collection(kFollows).where("followerId", "==", uid));
}

}  // namespace dorv::follows
