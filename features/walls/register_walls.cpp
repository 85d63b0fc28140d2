#include "features/walls/register_walls.h"

#include "core/router/screen_registry.h"
#include "features/walls/backend/walls_backend.h"
#include "features/walls/presentation/pages/wall_detail_screen.h"
#include "features/walls/presentation/pages/wall_people_screens.h"
#include "features/walls/presentation/pages/walls_screen.h"

namespace dorv::walls {

void registerWalls() {
  registerWallsBackend();
  core::ScreenRegistry::add(QStringLiteral("WallsScreen"), [](const core::ScreenArguments&) -> QWidget* { return new WallsScreen; });
  core::ScreenRegistry::add(QStringLiteral("WallDetailScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    const auto optional = [&args](const char* name) -> std::optional<QString> {
      const QVariant v = args.values.value(QString::fromLatin1(name));
      if (!v.isValid() || v.isNull()) return std::nullopt;
      return v.toString();
    };
    return new WallDetailScreen(args.values.value(QStringLiteral("wallId")).toString(), optional("tag"), optional("sector"));
  });
  core::ScreenRegistry::add(QStringLiteral("WallClimbersScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    return new WallClimbersScreen(args.values.value(QStringLiteral("wallId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("WallLeaderboardScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    return new WallLeaderboardScreen(args.values.value(QStringLiteral("wallId")).toString(),
                                     args.values.value(QStringLiteral("wallName")).toString());
  });
}

}  // namespace dorv::walls
