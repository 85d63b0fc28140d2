// A silent repair run when the own profile opens: removes the user's statistics, route favourites
// and wall favourites that point to walls or routes that no longer exist. Only the server's word
// counts: a run in which any answer came from the local cache deletes nothing (an offline read of
// an uncached wall would otherwise look like a deleted one). The walls a user may list leave out
// other users' hidden walls, so a wall missing from the list is asked for by id, once per run,
// and only a get that finds no document counts as gone.
#pragma once

#include <QString>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::core {

struct CleanupResult {
  int deleted = 0;       // documents removed
  bool skipped = false;  // the run stopped at an answer from the cache
};

class OrphanCleanupServiceUser {
 public:
  explicit OrphanCleanupServiceUser(platform::docdb::Database& db) : db_(db) {}
  // Never fails for a scan's reasons; a failed read of the walls ends the run with that error.
  platform::async::Task<CleanupResult> cleanForUser(QString uid);

 private:
  platform::docdb::Database& db_;
};

}  // namespace dorv::core
