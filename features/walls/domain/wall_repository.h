// The only code that creates, changes, hides and deletes walls and their photos. Screens reach it
// through wallRepositoryProvider. Refusals by a rule of the data are state errors whose message is
// a stable code ("wall.notFound", "wall.delete.window", "wall.hide.foreignRoutes"); the screens
// turn the code into a text. Other backend errors pass through unchanged.
//
//   const QString id = co_await repository.create(wall, cover, gallery, mapPhoto, false);
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::walls {

class WallRepository {
 public:
  virtual ~WallRepository() = default;

  // None for a missing wall or an id that cannot name one.
  virtual platform::async::Task<std::optional<WallEntity>> getById(QString wallId) = 0;
  // Most routes first.
  virtual platform::async::Stream<QList<WallEntity>> watchAll() = 0;
  // The user's walls, newest first.
  virtual platform::async::Stream<QList<WallEntity>> watchByCreator(QString uid) = 0;
  virtual platform::async::Stream<QList<WallEntity>> watchOutdoorAreas() = 0;
  // Photos are picked files; the result is the new wall's id.
  virtual platform::async::Task<QString> create(WallEntity wall, std::optional<QString> coverPhoto,
                                                QStringList galleryPhotos, std::optional<QString> mapPhoto,
                                                bool outdoor) = 0;
  virtual platform::async::Task<void> update(WallEntity wall) = 0;
  virtual platform::async::Task<void> addPhotos(QString wallId, QStringList photos) = 0;
  virtual platform::async::Task<void> deleteWall(QString wallId, bool force = false) = 0;
  virtual platform::async::Task<void> setHidden(QString wallId, bool hidden, QString uid) = 0;
  virtual platform::async::Task<bool> canCreateWall(QString uid) = 0;
  virtual platform::async::Task<void> requestDeletion(WallEntity wall, QString reason, QString requesterName) = 0;
  virtual platform::async::Task<void> clearDeletionRequest(QString wallId) = 0;
  // None while no request exists.
  virtual platform::async::Stream<std::optional<DeletionRequest>> watchDeletionRequest(QString wallId) = 0;
};

}  // namespace dorv::walls
