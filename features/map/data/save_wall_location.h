// Storing a picked position in a wall's document.
#pragma once

#include <QString>

#include "features/map/domain/web_mercator.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::map {

// Updates "lat" and "lng" of walls/{wallId}; an update, so a missing wall fails and nothing is
// written. Completes when the database confirms; every failure goes to the caller.
platform::async::Task<void> saveWallLocation(platform::docdb::Database& db, QString wallId, LatLng position);

}  // namespace dorv::map
