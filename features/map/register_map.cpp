/*
 * Registers a factory that builds the walls map screen from the route's arguments.
 */
#include "features/map/register_map.h"

#include "core/router/screen_registry.h"
#include "features/map/presentation/walls_map_screen.h"

namespace dorv::map {

void registerMap() {
  core::ScreenRegistry::add(QStringLiteral("WallsMapScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // A missing or empty id becomes nullopt, so the screen opens with no wall focused or selected.
    const QVariant wallId = a.values.value(QStringLiteral("wallId"));
    return new WallsMapScreen(
        wallId.isNull() || wallId.toString().isEmpty() ? std::nullopt : std::optional<QString>(wallId.toString()));
  });
}

}  // namespace dorv::map
