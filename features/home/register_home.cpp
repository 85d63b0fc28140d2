#include "features/home/register_home.h"

#include "core/router/screen_registry.h"
#include "core/widgets/adaptive.h"
#include "features/home/presentation/app_nav_rail.h"
#include "features/home/presentation/main_shell.h"

namespace dorv::home {

void registerHome() {
  core::ScreenRegistry::setMainShellFactory(
      [](platform::router::NavigationShell* shell) -> QWidget* { return new MainShell(shell); });
  core::WebFrame::setRailFactory([]() -> QWidget* { return new AppNavRail; });
}

}  // namespace dorv::home
