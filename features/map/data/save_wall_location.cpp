/*
 * Writes a wall's picked position as one update of both coordinates, so that latitude and
 * longitude change together, and waits for the result before it returns to the caller.
 */
#include "features/map/data/save_wall_location.h"

#include "core/data/wall_space.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::map {

platform::async::Task<void> saveWallLocation(platform::docdb::Database& db, QString wallId, LatLng position) {
  platform::async::Task<void> writing =
      core::WallSpaceRefs::wallDoc(db, wallId)
          .update(platform::docdb::Map{{QStringLiteral("lat"), position.lat}, {QStringLiteral("lng"), position.lng}});
  co_await writing;
}

}  // namespace dorv::map
