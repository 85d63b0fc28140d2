// Backend triggers of the routes: a wall's `routeCount` follows its route documents (+1 for each
// created route, -1 for each deleted one), and `userCounters/{creatorId}` counts the routes each
// creator made in the current day ("routesCount" within the window that "routesDayStart" opens:
// the first route 24 hours or more after its start, or without a start, opens a new one at the
// commit; missing counters are made with all four fields, as the walls trigger makes them). Routes of a
// finished competition ("sourceCompetitionId") are not counted against their creator; handing a
// route to another creator moves its count. No client writes these counts.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::routes {

void addRoutesTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::routes
