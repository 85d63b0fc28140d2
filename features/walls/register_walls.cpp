#include "features/walls/register_walls.h"

#include "core/router/screen_registry.h"
#include "features/walls/backend/walls_backend.h"
#include "features/walls/presentation/pages/walls_screen.h"

namespace dorv::walls {

void registerWalls() {
  registerWallsBackend();
  core::ScreenRegistry::add(QStringLiteral("WallsScreen"), [](const core::ScreenArguments&) -> QWidget* { return new WallsScreen; });
}

}  // namespace dorv::walls
