// WallRepository over the document database and file storage. Only the providers and the tests
// build it; everything else holds the interface (features/walls/domain/wall_repository.h).
#pragma once

#include "features/walls/domain/wall_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/walls/domain/wall_entity.h"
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

namespace dorv::walls {

class WallRepositoryImpl final : public WallRepository {
 public:
  static constexpr int kWeeklyWallLimit = 30;
  static constexpr int kPhotosPerPerson = 5;
  static constexpr int kStoredPhotoCap = 250;
  static constexpr int kHideChunk = 400;
  static constexpr int kReasonLimit = 500;

  // `auth` and `storage` may be null (nobody signed in: "x" stands for the user; no photos).
  WallRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                     platform::storage::Storage* storage);

  platform::async::Task<std::optional<WallEntity>> getById(QString wallId) override;
  platform::async::Stream<QList<WallEntity>> watchAll() override;
  platform::async::Stream<QList<WallEntity>> watchByCreator(QString uid) override;
  platform::async::Stream<QList<WallEntity>> watchOutdoorAreas() override;
  platform::async::Task<QString> create(WallEntity wall, std::optional<QString> coverPhoto, QStringList galleryPhotos,
                                        std::optional<QString> mapPhoto, bool outdoor) override;
  platform::async::Task<void> update(WallEntity wall) override;
  platform::async::Task<void> addPhotos(QString wallId, QStringList photos) override;
  platform::async::Task<void> deleteWall(QString wallId, bool force = false) override;
  platform::async::Task<void> setHidden(QString wallId, bool hidden, QString uid) override;
  platform::async::Task<bool> canCreateWall(QString uid) override;
  platform::async::Task<void> requestDeletion(WallEntity wall, QString reason, QString requesterName) override;
  platform::async::Task<void> clearDeletionRequest(QString wallId) override;
  platform::async::Stream<std::optional<DeletionRequest>> watchDeletionRequest(QString wallId) override;

  // Whether the author may still delete the wall of these stored fields: a hidden wall at any
  // age, else within 72 hours of its "createdAt" timestamp (`now`: the application clock).
  static bool authorMayDeleteWall(const Map& data, std::optional<QDateTime> now = std::nullopt);
  // Whether the counters document allows another wall this week (a week 7 whole days old or
  // older counts as over; no document allows).
  static bool weekAllowsWall(const std::optional<Map>& counters, std::optional<QDateTime> now = std::nullopt);
  // The fields update() writes: the form's fields without the creation time and the route count,
  // which it never rewrites, and the removals of the retired keys.
  static Map updateFields(const WallEntity& wall);
  // The chunks setHidden commits, as counts of documents.
  static QList<int> chunkSizes(int documents);

 private:
  platform::docdb::Database& db_;
  platform::auth::AuthClient* auth_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::walls
