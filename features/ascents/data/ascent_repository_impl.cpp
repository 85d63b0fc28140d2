/*
 * Stores and reads one record per climber and route, holding the send and the number of attempts.
 * Confirming, cancelling and counting tries go from a public method, which builds the reference
 * and fields, to a free coroutine that reads the known count where it needs one and then writes.
 * Those writes pass through ChaosMonkey's guard and writeSoon, and an analytics event follows a
 * confirmed send or an added try. The watch methods turn guarded snapshot streams into RouteStat
 * values.
 */
#include "features/ascents/data/ascent_repository_impl.h"

#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/data/field_key.h"
#include "core/data/wall_space.h"
#include "core/network/chaos_monkey.h"
#include "core/network/write_soon.h"
#include "core/utils/fs_parse.h"
#include "core/data/snapshot_decoding.h"
#include "features/ascents/domain/route_sends.h"
#include "platform/async/timeout.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"

namespace dorv::ascents {

using core::ChaosMonkey;
using core::FsParse;
using core::WallSpaceRefs;
using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Database;
using platform::docdb::DocumentReference;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::SetOptions;
using platform::docdb::Value;

namespace {

using core::fields::key;

// A listened list of a climber's or a wall's records decodes only the documents each snapshot
// changes: a long record list gets a snapshot for every change anywhere in it.
Stream<QList<routes::RouteStat>> decodedStats(const platform::docdb::QueryReference& query) {
  return core::decodeSnapshots<routes::RouteStat>(
      query.snapshots(), [](const DocumentSnapshot& doc) { return routes::RouteStat::fromMap(doc.data()); });
}

// The coroutines hold the database and the event recorder, never the repository: a write that
// write-soon stopped waiting for may end after the repository is gone.
Task<std::optional<qint64>> knownAttemptsOf(DocumentReference record) {
  // The result has three meanings: a number is the stored count, 0 can also mean that the server
  // has no such record, and nullopt means that the count could not be learnt. Callers treat the
  // last two differently.
  try {
    Task<DocumentSnapshot> cached = record.get(platform::docdb::Source::Cache);
    const DocumentSnapshot doc = co_await cached;
    // A record missing from the cache is no proof that it does not exist, so that case goes on to
    // the server as well.
    if (doc.exists()) co_return FsParse::integer(doc.data().value(key("attempts")));
  } catch (...) {
    // Not cached, or the cache failed: ask the server.
  }
  try {
    // The time limit ends the wait when the server does not answer; the timeout then counts as an
    // unknown count, like any other failure.
    Task<DocumentSnapshot> reading = platform::async::withTimeout(record.get(), AscentRepositoryImpl::kReadLimit);
    const DocumentSnapshot doc = co_await reading;
    co_return doc.exists() ? FsParse::integer(doc.data().value(key("attempts"))) : 0;
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<void> confirmSendOn(DocumentReference record, Map fields, AscentRepositoryImpl::Track track) {
  Task<std::optional<qint64>> knowing = knownAttemptsOf(record);
  std::optional<qint64> known = co_await knowing;
  // Keeps the stored count in range: a known -3 is written as 0, and anything above
  // kMaxStoredAttempts as that maximum.
  if (known) known = std::clamp<qint64>(*known, 0, AscentRepositoryImpl::kMaxStoredAttempts);
  // An unknown count is left to what the server holds (a merge keeps it).
  if (known) fields.insert(key("attempts"), *known);
  Task<bool> writing = ChaosMonkey::instance().guardFuture<bool>(
      [record, fields] { return core::writeSoon(record.set(fields, SetOptions::mergeAll())); });
  co_await writing;
  // Comes after the write, so a write that throws records no event. The event key is derived from
  // the clamped count, or from none when it is unknown.
  track(key("route_send"), sendEventKey(known));
}

Task<void> cancelSendOn(DocumentReference record) {
  Task<std::optional<qint64>> knowing = knownAttemptsOf(record);
  const std::optional<qint64> known = co_await knowing;
  // Only a record known to hold no attempts goes; one whose count is unknown keeps it.
  const bool remove = known && *known < 1;
  // Takes back what marks the record as a send and leaves the attempts unnamed. With 3 known
  // attempts the record stays and still holds 3; with 0 it is removed and these fields go unused.
  const Map fields{{key("sent"), false},
                   {key("sentAt"), Value::deleteField()},
                   {key("userGrade"), Value::deleteField()},
                   {key("difficultyOpinion"), Value::deleteField()}};
  Task<bool> writing = ChaosMonkey::instance().guardFuture<bool>(
      [record, fields, remove] { return core::writeSoon(remove ? record.remove() : record.update(fields)); });
  co_await writing;
}

Task<void> updateAttemptsOn(DocumentReference record, Map identity, qint64 change, AscentRepositoryImpl::Track track) {
  const qint64 requested = change;
  // Only lowering needs the current count, to find the floor; adding tries skips the read and goes
  // straight to the write.
  if (change < 0) {
    Task<std::optional<qint64>> knowing = knownAttemptsOf(record);
    const std::optional<qint64> known = co_await knowing;
    // Never below 0. An unknown count cannot be lowered safely; saying so lets the counter take
    // the tap back instead of showing a removal that was never written.
    if (!known)
      throw platform::docdb::DocdbError(
          platform::docdb::ErrorCode::Unavailable,
          QStringLiteral("The attempt count of \"%1\" could not be read.").arg(record.path()));
    // With 2 known attempts a change of -5 becomes -2, which brings the count to 0. With none it
    // becomes 0, and the method returns below without writing.
    change = std::max(change, -*known);
  }
  if (change == 0) co_return;
  Map fields = std::move(identity);
  // The write carries the difference and not a new total, so an outdated count from the cache is
  // not written back over a newer one. The identity fields go along because this merge may create
  // the record, when a climber tries a route before sending it.
  fields.insert(key("attempts"), Value::increment(change));
  // A new try also renews the time of the last one and brings a hidden project back; taking a try
  // away leaves both as they are.
  if (change > 0) {
    fields.insert(key("lastTryAt"), Value::serverTimestamp());
    fields.insert(key("projectHidden"), false);
  }
  Task<bool> writing = ChaosMonkey::instance().guardFuture<bool>(
      [record, fields] { return core::writeSoon(record.set(fields, SetOptions::mergeAll())); });
  co_await writing;
  if (requested > 0) track(key("route_try"), std::nullopt);
}

}  // namespace

AscentRepositoryImpl::AscentRepositoryImpl(Database& db, QString collection, Track track)
    : db_(db), collection_(std::move(collection)), track_(std::move(track)) {
  // A caller that passes no recorder gets the shared analytics instance, so the coroutines can
  // call `track` without checking it.
  if (!track_)
    track_ = [](const QString& name, const std::optional<QString>& eventKey) {
      core::Analytics::instance().track(name, eventKey);
    };
}

DocumentReference AscentRepositoryImpl::recordOf(const QString& uid, const QString& routeId) const {
  // The id is built from the climber and the route, so repeated writes for the same pair meet in
  // one record instead of adding duplicates.
  return WallSpaceRefs::statsFor(db_).doc(routes::RouteStat::docId(uid, routeId));
}

Task<std::optional<qint64>> AscentRepositoryImpl::_knownAttempts(DocumentReference record) const {
  return knownAttemptsOf(std::move(record));
}

Task<void> AscentRepositoryImpl::confirmSend(QString uid, routes::RouteKey route,
                                             std::optional<QString> difficultyOpinion, QString routeGrade,
                                             QString routeName, QString userName, std::optional<QString> userPhotoUrl) {
  // A missing text is written as an explicit null and not left out: under a merge, an omitted
  // field would keep the value of an earlier send.
  const auto orNull = [](const std::optional<QString>& text) { return text ? Value(*text) : Value(); };
  Map fields{{key("uid"), uid},
             {key("routeId"), route.routeId},
             {key("wallId"), route.wallId},
             {key("sent"), true},
             {key("userGrade"), Value()},
             {key("difficultyOpinion"), orNull(difficultyOpinion)},
             {key("routeName"), routeName},
             {key("originalGrade"), routeGrade},
             {key("userName"), userName},
             {key("userPhotoUrl"), orNull(userPhotoUrl)},
             {key("sentAt"), Value::serverTimestamp()}};
  return confirmSendOn(recordOf(uid, route.routeId), std::move(fields), track_);
}

Task<void> AscentRepositoryImpl::cancelSend(QString uid, QString routeId) {
  return cancelSendOn(recordOf(uid, routeId));
}

Task<void> AscentRepositoryImpl::updateAttempts(QString uid, routes::RouteKey route, qint64 change) {
  Map identity{{key("uid"), uid}, {key("routeId"), route.routeId}, {key("wallId"), route.wallId}};
  return updateAttemptsOn(recordOf(uid, route.routeId), std::move(identity), change, track_);
}

Stream<std::optional<routes::RouteStat>> AscentRepositoryImpl::watchStat(QString uid, QString routeId) const {
  const DocumentReference record = recordOf(uid, routeId);
  return ChaosMonkey::instance().guardStream<std::optional<routes::RouteStat>>([record] {
    return record.snapshots().map([](const DocumentSnapshot& doc) -> std::optional<routes::RouteStat> {
      // A record that does not exist is a normal state here, a route the climber has not touched,
      // and is passed on as nullopt.
      if (!doc.exists()) return std::nullopt;
      return routes::RouteStat::fromMap(doc.data());
    });
  });
}

Stream<QList<routes::RouteStat>> AscentRepositoryImpl::watchUserSends(QString uid) const {
  const auto query =
      db_.collection(collection_).where(key("uid"), key("=="), Value(uid)).where(key("sent"), key("=="), Value(true));
  return ChaosMonkey::instance().guardStream<QList<routes::RouteStat>>([query] {
    // The query sets no order, so each emitted list is sorted here after decoding.
    return decodedStats(query).map([](const QList<routes::RouteStat>& sends) { return sortSendsNewestFirst(sends); });
  });
}

// The filters have to match those of watchUserSends, or the number would differ from the length of
// that list. Counting in the database avoids decoding the records.
Task<qint64> AscentRepositoryImpl::countUserSends(QString uid) const {
  return db_.collection(collection_)
      .where(key("uid"), key("=="), Value(uid))
      .where(key("sent"), key("=="), Value(true))
      .count();
}

Stream<QList<routes::RouteStat>> AscentRepositoryImpl::watchUserStats(QString uid) const {
  const auto query = db_.collection(collection_).where(key("uid"), key("=="), Value(uid));
  return ChaosMonkey::instance().guardStream<QList<routes::RouteStat>>([query] { return decodedStats(query); });
}

Stream<QList<routes::RouteStat>> AscentRepositoryImpl::watchWallSends(QString wallId) const {
  const auto query = WallSpaceRefs::statsFor(db_)
                         .where(key("wallId"), key("=="), Value(wallId))
                         .where(key("sent"), key("=="), Value(true));
  return ChaosMonkey::instance().guardStream<QList<routes::RouteStat>>([query] { return decodedStats(query); });
}

Task<bool> AscentRepositoryImpl::setProjectHidden(QString uid, QString routeId, bool hidden) const {
  const DocumentReference record = recordOf(uid, routeId);
  // Hands writeSoon's result to the caller, whereas the coroutines above wait for it and drop the
  // value.
  return ChaosMonkey::instance().guardFuture<bool>([record, hidden] {
    return core::writeSoon(record.update({{key("projectHidden"), hidden}}));
  });
}

}  // namespace dorv::ascents
