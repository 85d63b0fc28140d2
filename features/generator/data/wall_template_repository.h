// Reads and writes wall templates (collection "wallTemplates") and uploads their photos
// ("walls/{wallId}/generator/{millis}_{suffix}.jpg"). Holds only its handles to the backend; every
// operation runs on the UI thread.
//
//   WallTemplateRepository repo(db, storage);
//   auto sub = repo.watchForWall(wallId).listen([](const QList<WallTemplate>& list) { show(list); });
//   co_await repo.save(tpl.copyWith({.name = QStringLiteral("Left")}), /*isNew=*/false);
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "features/generator/domain/wall_template.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::generator {

class WallTemplateRepository {
 public:
  // Without storage, uploadPhoto fails "unavailable".
  WallTemplateRepository(platform::docdb::Database& db, platform::storage::Storage* storage);

  // The template, or none when it does not exist (as the server says: a cache that has not heard
  // from the server yet reports nothing rather than a missing template). An id that is not one
  // plain path segment names no template.
  platform::async::Stream<std::optional<WallTemplate>> watch(const QString& templateId) const;
  // The wall's templates, newest first; one not yet stamped by the server comes first.
  platform::async::Stream<QList<WallTemplate>> watchForWall(const QString& wallId) const;
  // Merges the template's fields: an absent optional key is removed, "createdAt" is stamped on the
  // first save only, "updatedAt" on every save; the backend's "routeCount" is never touched. A
  // photo must be a download URL of one of the wall's template photos ("invalid-argument").
  platform::async::Task<void> save(WallTemplate tpl, bool isNew) const;
  // Uploads a JPEG as a new photo of the wall and gives its download URL.
  platform::async::Task<QString> uploadPhoto(QString wallId, QByteArray jpeg) const;
  QString newId() const;
  platform::async::Task<void> remove(WallTemplate tpl) const;

  // The fields a save lists, with their values (delete markers and server timestamps included).
  static platform::docdb::Map saveFields(const WallTemplate& tpl, bool isNew);
  // Newest first; none counts as 1 January 2100.
  static void sortNewestFirst(QList<WallTemplate>& list);

 private:
  platform::docdb::Database& db_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::generator
