/*
 * Fills the screen registry with factories, each turning a location's generic arguments into a
 * typed constructor call. Plain values arrive by key in `values`, while a whole wall travels in
 * `object` as a std::any. The edit screen also gets an object source: one function takes the id
 * from an attached wall, the other watches the wall by id and wraps it as a screen object.
 */
#include "features/walls/register_walls.h"

#include "core/router/screen_registry.h"
#include "core/widgets/transitional_screens.h"
#include "features/walls/backend/walls_backend.h"
#include "features/walls/presentation/screens/wall_detail_screen.h"
#include "features/walls/presentation/screens/wall_people_screens.h"
#include "features/walls/presentation/screens/create_wall_screen.h"
#include "features/walls/presentation/screens/edit_wall_screen.h"
#include "features/walls/presentation/screens/wall_info_screen.h"
#include "features/walls/presentation/screens/walls_screen.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/state/consumer_widget.h"

namespace dorv::walls {

void registerWalls() {
  registerWallsBackend();
  core::ScreenRegistry::add(QStringLiteral("WallsScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new WallsScreen; });
  core::ScreenRegistry::add(QStringLiteral("WallDetailScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    // Keeps an absent argument apart from an empty one: a missing key yields an invalid variant
    // and so nullopt, while a present "" stays a set optional. The reference capture holds because
    // the lambda is called only before the factory returns.
    const auto optional = [&args](const char* name) -> std::optional<QString> {
      const QVariant v = args.values.value(QString::fromLatin1(name));
      if (!v.isValid() || v.isNull()) return std::nullopt;
      return v.toString();
    };
    return new WallDetailScreen(args.values.value(QStringLiteral("wallId")).toString(), optional("tag"),
                                optional("sector"));
  });
  core::ScreenRegistry::add(QStringLiteral("WallClimbersScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    return new WallClimbersScreen(args.values.value(QStringLiteral("wallId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("WallLeaderboardScreen"), [](const core::ScreenArguments& args) -> QWidget* {
    return new WallLeaderboardScreen(args.values.value(QStringLiteral("wallId")).toString(),
                                     args.values.value(QStringLiteral("wallName")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("CreateWallScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new CreateWallScreen; });
  core::ScreenRegistry::add(QStringLiteral("WallInfoScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // The pointer form of any_cast gives null, not an exception, when the object is empty or of
    // another type. The wall is copied because the pointer leads into the arguments.
    const WallEntity* passed = std::any_cast<WallEntity>(&a.object);
    return new WallInfoScreen(a.values.value(QStringLiteral("wallId")).toString(),
                              passed ? std::optional<WallEntity>(*passed) : std::nullopt);
  });
  core::ScreenRegistry::add(QStringLiteral("EditWallScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // The form has no id-only constructor call here, so without a wall the placeholder is shown.
    if (const WallEntity* wall = std::any_cast<WallEntity>(&a.object)) return new EditWallScreen(*wall);
    return new core::NotAvailableScaffold;
  });
  // The edit location's loader reads the wall by id when the location came without it. The form
  // is built once: a change of the stored wall while it is open does not replace what was typed.
  core::ScreenRegistry::setObjectSource(
      QStringLiteral("EditWallScreen"),
      {[](const std::any& attached) -> std::optional<QString> {
         if (const WallEntity* wall = std::any_cast<WallEntity>(&attached)) return wall->id;
         return std::nullopt;
       },
       [](platform::state::WidgetRef& ref, const QVariantMap& arguments) {
         return core::ScreenObjectLookup::of(
             ref.watch(wallByIdProvider(arguments.value(QStringLiteral("wallId")).toString())),
             [](const WallEntity& wall) {
               // The wall goes in as a WallEntity value, the exact type the casts above match; a
               // pointer or optional would fail them.
               return core::ScreenObject{wall.id, QString(), wall};
             });
       }});
}

}  // namespace dorv::walls
