// The climbers' records in the document database: AscentRepository over "userRouteStats" (or its
// outdoor twin). Only the providers and the tests build it; everything else holds the interface
// (features/ascents/domain/ascent_repository.h).
#pragma once

#include "features/ascents/domain/ascent_repository.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "features/routes/domain/route_stat.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
class DocumentReference;
}  // namespace dorv::platform::docdb

namespace dorv::ascents {

class AscentRepositoryImpl final : public AscentRepository {
 public:
  // The highest count a send stores.
  static constexpr qint64 kMaxStoredAttempts = 9999;
  static constexpr std::chrono::milliseconds kReadLimit{4000};
  // Records an analytics event (name, key); the application's statistics by default.
  using Track = std::function<void(const QString& name, const std::optional<QString>& key)>;

  // `collection` is what the per-climber queries read ("userRouteStats", or "outdoorStats" for the
  // outdoor twin); the record operations and the wall query always address "userRouteStats".
  AscentRepositoryImpl(platform::docdb::Database& db, QString collection, Track track = {});

  platform::async::Task<void> confirmSend(QString uid, routes::RouteKey route, std::optional<QString> difficultyOpinion,
                                          QString routeGrade, QString routeName, QString userName,
                                          std::optional<QString> userPhotoUrl) override;
  platform::async::Task<void> cancelSend(QString uid, QString routeId) override;
  platform::async::Task<void> updateAttempts(QString uid, routes::RouteKey route, qint64 change) override;
  platform::async::Stream<std::optional<routes::RouteStat>> watchStat(QString uid, QString routeId) const override;
  platform::async::Stream<QList<routes::RouteStat>> watchUserSends(QString uid) const override;
  platform::async::Task<qint64> countUserSends(QString uid) const override;
  platform::async::Stream<QList<routes::RouteStat>> watchUserStats(QString uid) const override;
  platform::async::Stream<QList<routes::RouteStat>> watchWallSends(QString wallId) const override;
  platform::async::Task<bool> setProjectHidden(QString uid, QString routeId, bool hidden) const override;

  // The record's attempt count as far as it can be known: the cached record's, else the server's
  // within kReadLimit (a missing record counts 0); none when neither could be read.
  platform::async::Task<std::optional<qint64>> _knownAttempts(platform::docdb::DocumentReference record) const;

 private:
  platform::docdb::DocumentReference recordOf(const QString& uid, const QString& routeId) const;

  platform::docdb::Database& db_;
  QString collection_;
  Track track_;
};

}  // namespace dorv::ascents
