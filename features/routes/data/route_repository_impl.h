// RouteRepository over the document database and file storage. Only the providers and the tests
// build it; everything else holds the interface (features/routes/domain/route_repository.h).
#pragma once

#include "features/routes/domain/route_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::routes {

// Holds no cached routes, only handles to the services it works with, and owns none of them: the
// database, the auth client and the storage must outlive it and the tasks it has started.
class RouteRepositoryImpl final : public RouteRepository {
 public:
  // Routes a creator may have counted in one 24-hour window. The test is "less than", so a count
  // of 29 still allows one more and 30 does not.
  static constexpr int kDailyRouteLimit = 30;
  // How long the original of a cropped photo is kept when its draft names no end of its own. It is
  // 64 bits wide because it is multiplied into milliseconds.
  static constexpr qint64 kBackupDays = 3;

  RouteRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                      platform::storage::Storage* storage);

  // Parameters here are passed by value on purpose: a coroutine copies them into its frame, while
  // a reference could dangle once the call is suspended.
  platform::async::Task<std::optional<ClimbingRoute>> getById(QString wallId, QString routeId) override;
  platform::async::Stream<std::optional<ClimbingRoute>> watchById(QString wallId, QString routeId) override;
  platform::async::Task<QString> create(ClimbingRoute route, ProgressCallback onProgress,
                                        std::optional<QString> routeId, QStringList photos,
                                        QStringList sharedPhotoUrls) override;
  // Continues a creation that stopped partway: storedUrls holds the URLs of the first photos in
  // order, and onStored reports the index and URL of each further one.
  platform::async::Task<QString> createContinuing(ClimbingRoute route, ProgressCallback onProgress, QString routeId,
                                                  QStringList photos, QStringList storedUrls,
                                                  std::function<void(int, QString)> onStored) override;
  // Fails with a user-facing message when the route no longer exists, and with a StateError when
  // there is no editor.
  platform::async::Task<void> update(ClimbingRoute local, ClimbingRoute base, QString uid,
                                     QList<PhotoBackupDraft> cropBackups, QStringList newPhotos,
                                     ProgressCallback onProgress) override;
  platform::async::Task<void> deleteRoute(QString wallId, QString routeId) override;
  platform::async::Task<void> setHidden(QString wallId, QString routeId, bool hidden) override;
  platform::async::Task<void> leaveCoAuthorship(QString wallId, QString routeId, bool blockAuthor,
                                                QString uid) override;
  platform::async::Task<bool> canCreateRoute(QString uid) override;
  platform::async::Task<bool> refusesCoAuthorship(QString blockerId, QString blockedId) override;
  platform::async::Stream<QList<ClimbingRoute>> watchByWall(QString wallId) override;
  platform::async::Stream<bool> watchClimbed(QString wallId, QString routeId) override;
  // Can be called again without harm, since a route that is already public is left as it is.
  platform::async::Task<void> publishIfHidden(QString wallId, QString routeId) override;

  platform::async::Task<void> setGrade(QString wallId, QString routeId, QString grade, bool restartWindow) override;

  // Whether the counters document allows another route today (a day 24 hours old or older
  // counts as over; no document allows).
  static bool dayAllowsRoute(const std::optional<platform::docdb::Map>& counters,
                             std::optional<QDateTime> now = std::nullopt);
  // Whether a stats record counts as a climb: sent, or at least one try.
  static bool recordIsClimb(const platform::docdb::Map& record);

 private:
  // Shared body of create and createContinuing; the caller that has no use for an argument passes
  // it empty.
  platform::async::Task<QString> createFrom(ClimbingRoute route, ProgressCallback onProgress,
                                            std::optional<QString> routeId, QStringList photos,
                                            QStringList sharedPhotoUrls, QStringList storedUrls,
                                            std::function<void(int, QString)> onStored);
  platform::docdb::Database& db_;
  // May be null, as may storage_ below; test either before use.
  platform::auth::AuthClient* auth_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::routes
