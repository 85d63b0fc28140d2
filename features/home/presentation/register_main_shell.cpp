/*
 * Installs a factory whose MainShell has no parent, so the caller has to take charge of the
 * widget.
 */
#include "features/home/presentation/register_main_shell.h"

#include "core/router/screen_registry.h"
#include "features/home/presentation/main_shell.h"

namespace dorv::home {

void registerMainShell() {
  core::ScreenRegistry::setMainShellFactory(
      [](platform::router::NavigationShell* shell) -> QWidget* { return new MainShell(shell); });
}

}  // namespace dorv::home
