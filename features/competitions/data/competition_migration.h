// Turning a finished competition's boulders into routes of a wall: the routes in batches of 400
// (those with co-authors one a batch, after the others), then the competition marked migrated.
// Route ids derive from the competition and the boulder, so a retry after a failed batch
// overwrites what it had written; the wall's route count is the routes' trigger's to keep.
//
//   co_await migrateToWallTask(db, {compId, wallId, uid, name, routeName, boulderName});
#pragma once

#include <QString>

#include <functional>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::competitions {

inline constexpr int kMigrationChunkSize = 400;

struct MigrationRequest {
  QString compId;
  QString wallId;
  QString authorId;
  QString authorName;
  // The catalogue's texts: the organizer word for a blank author, a route name around a boulder
  // name, a boulder's default name by position from 1.
  QString organizerWord;
  std::function<QString(const QString&)> routeName;
  std::function<QString(int)> defaultBoulderName;
};

// The wall id once every batch is written and the competition is marked migrated.
platform::async::Task<QString> migrateToWallTask(platform::docdb::Database& db, MigrationRequest request);

}  // namespace dorv::competitions
