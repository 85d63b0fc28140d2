#include "features/walls/register_walls.h"

#include "features/walls/backend/walls_backend.h"

namespace dorv::walls {

void registerWalls() { registerWallsBackend(); }

}  // namespace dorv::walls
