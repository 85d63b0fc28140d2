/*
 * Registers factories that build the home feature's widgets: the main shell, the rail of the web
 * frame and four screens looked up by name. Registering creates no widget; a factory makes a new
 * one whenever it is called and returns it without a parent, so whoever calls it has to take it
 * over.
 */
#include "features/home/register_home.h"

#include "core/router/screen_registry.h"
#include "core/widgets/adaptive.h"
#include "features/home/presentation/app_nav_rail.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/main_shell.h"

namespace dorv::home {

void registerHome() {
  core::ScreenRegistry::setMainShellFactory(
      [](platform::router::NavigationShell* shell) -> QWidget* { return new MainShell(shell); });
  core::WebFrame::setRailFactory([]() -> QWidget* { return new AppNavRail; });
  // The name is the key of the screen. The screen arguments are ignored here and by the three
  // factories below.
  core::ScreenRegistry::add(QStringLiteral("HomeScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new HomeScreen; });
  core::ScreenRegistry::add(QStringLiteral("HomeLatestRoutesScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new HomeLatestRoutesScreen; });
  core::ScreenRegistry::add(QStringLiteral("HomeFavoriteRoutesScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new HomeFavoriteRoutesScreen; });
  core::ScreenRegistry::add(QStringLiteral("HomeLatestSendsScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new HomeLatestSendsScreen; });
}

}  // namespace dorv::home
