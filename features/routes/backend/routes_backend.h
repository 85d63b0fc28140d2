// The routes feature's part of the backend: the rules of `walls/{wallId}/routes`, `userRouteStats`
// and `coAuthorBlocks`, and the trigger that keeps the route counters of walls and creators.
#pragma once

namespace dorv::routes {

void registerRoutesBackend();

}  // namespace dorv::routes
