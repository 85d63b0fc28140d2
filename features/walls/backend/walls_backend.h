// The walls feature's part of the backend: the rules of `walls`, `deleteRequests`, `favorites` and
// `routeFavorites`, the trigger that counts created walls in `userCounters/{uid}`, and the storage
// rules of the wall folders walls/{wallId}/.
#pragma once

namespace dorv::walls {

void registerWallsBackend();

}  // namespace dorv::walls
