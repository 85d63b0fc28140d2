// The climber's records of routes (`userRouteStats/{uid}_{routeId}`): counting attempts, confirming
// and cancelling a send, and the live views of one record, of a climber's sends and of the sends on
// a wall. Attempts change only by server-side increments, so taps on two devices add up; a send
// stores the count the device knows.
//
// A count that cannot be read (not cached while offline, the 4-second limit, a failed read) is
// unknown, never 0: a send then leaves the stored count alone, a cancel keeps the record and a
// removal of attempts fails "unavailable", so logged attempts are never lost by a write made
// without them.
//
//   co_await repository.updateAttempts(uid, {route.wallId, route.id}, +1);
//   co_await repository.confirmSend(uid, {route.wallId, route.id}, "ok", route.grade, route.name, name, photo);
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/routes/domain/route_key.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::ascents {

class AscentRepository {
 public:
  virtual ~AscentRepository() = default;
  // Each write completes when the database confirmed it or write-soon stopped waiting (offline
  // writes stay queued); a refusal within the wait reaches the caller.
  virtual platform::async::Task<void> confirmSend(QString uid, routes::RouteKey route,
                                                  std::optional<QString> difficultyOpinion, QString routeGrade,
                                                  QString routeName, QString userName,
                                                  std::optional<QString> userPhotoUrl) = 0;
  virtual platform::async::Task<void> cancelSend(QString uid, QString routeId) = 0;
  virtual platform::async::Task<void> updateAttempts(QString uid, routes::RouteKey route, qint64 change) = 0;
  // None while there is no record.
  virtual platform::async::Stream<std::optional<routes::RouteStat>> watchStat(QString uid, QString routeId) const = 0;
  virtual platform::async::Stream<QList<routes::RouteStat>> watchUserSends(QString uid) const = 0;
  virtual platform::async::Task<qint64> countUserSends(QString uid) const = 0;
  virtual platform::async::Stream<QList<routes::RouteStat>> watchUserStats(QString uid) const = 0;
  // Every send on the wall, in the order the query delivers them (by record id).
  virtual platform::async::Stream<QList<routes::RouteStat>> watchWallSends(QString wallId) const = 0;
  // True when the write was confirmed within the wait; fails for a missing record.
  virtual platform::async::Task<bool> setProjectHidden(QString uid, QString routeId, bool hidden) const = 0;
};

}  // namespace dorv::ascents
