// The only code that writes route documents and route photos. An update is merged field by
// field with what other devices wrote since the edit began (route_merge.h), and every written
// route carries who wrote it, when, its revision and the fields that collided. The backend keeps
// the route counters (the wall's "routeCount", the creator's "routesCount") from the route
// documents it commits; the client writes none of them.
//
//   const QString id = co_await repository.create(route, onProgress, std::nullopt, photos, {});
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::routes {

using ProgressCallback = std::function<void(double)>;

class RouteRepository {
 public:
  virtual ~RouteRepository() = default;
  // None for a missing route or ids that cannot name one.
  virtual platform::async::Task<std::optional<ClimbingRoute>> getById(QString wallId, QString routeId) = 0;
  // The route live from its document: none while the document is missing or empty and for ids
  // that cannot name one; a stored route without a wall id takes `wallId`.
  virtual platform::async::Stream<std::optional<ClimbingRoute>> watchById(QString wallId, QString routeId) = 0;
  virtual platform::async::Task<QString> create(ClimbingRoute route, ProgressCallback onProgress,
                                                std::optional<QString> routeId, QStringList photos,
                                                QStringList sharedPhotoUrls) = 0;
  // create() of a route whose first photos an earlier attempt (an earlier run) stored already at
  // `storedUrls`, in order: those are not uploaded again. `onStored` hears of each photo stored
  // now, with its index and URL. A failure deletes every photo of the route, those of the earlier
  // attempt too. By default the photos are all uploaded again.
  virtual platform::async::Task<QString> createContinuing(ClimbingRoute route, ProgressCallback onProgress,
                                                          QString routeId, QStringList photos, QStringList storedUrls,
                                                          std::function<void(int, QString)> onStored) {
    (void)storedUrls;
    (void)onStored;
    return create(std::move(route), std::move(onProgress), std::move(routeId), std::move(photos), {});
  }
  virtual platform::async::Task<void> update(ClimbingRoute local, ClimbingRoute base, QString uid,
                                             QList<PhotoBackupDraft> cropBackups, QStringList newPhotos,
                                             ProgressCallback onProgress) = 0;
  virtual platform::async::Task<void> deleteRoute(QString wallId, QString routeId) = 0;
  virtual platform::async::Task<void> setHidden(QString wallId, QString routeId, bool hidden) = 0;
  virtual platform::async::Task<void> leaveCoAuthorship(QString wallId, QString routeId, bool blockAuthor,
                                                        QString uid) = 0;
  virtual platform::async::Task<bool> canCreateRoute(QString uid) = 0;
  virtual platform::async::Task<bool> refusesCoAuthorship(QString blockerId, QString blockedId) = 0;
  // Newest first, the whole wall.
  virtual platform::async::Stream<QList<ClimbingRoute>> watchByWall(QString wallId) = 0;
  // Whether anybody has tried or sent the route.
  virtual platform::async::Stream<bool> watchClimbed(QString wallId, QString routeId) = 0;
  // Makes a hidden route public for good (the first recorded attempt or send does it); a visible or
  // missing route stays as it is. Needs the server: offline the transaction fails "unavailable".
  virtual platform::async::Task<void> publishIfHidden(QString wallId, QString routeId) = 0;

  // The route's grade as any climber sets it: "?" removes `gradeSetAt`; `restartWindow` stamps it
  // with the server's time (the start of the 72-hour window), otherwise it stays. Completes when
  // the update is confirmed or write-soon stops waiting; a refusal within the wait passes on.
  virtual platform::async::Task<void> setGrade(QString wallId, QString routeId, QString grade, bool restartWindow) = 0;
};

}  // namespace dorv::routes
