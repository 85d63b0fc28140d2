// The backend trigger of the walls: each created wall is counted in its creator's
// `userCounters/{uid}` ("wallsCount" within the weekly window that "wallsWeekStart" opened), the
// window restarting by server time once it has run out, the document made when missing. Clients
// never write these counts; the create rule reads them to hold the weekly limit. A climber's edit
// of a wall they did not create stamps "wallEdit" into their `rateLimits/{uid}`, which the update
// rule reads to space community edits out (kWallEditIntervalMicros).
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::walls {

void addWallsTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::walls
