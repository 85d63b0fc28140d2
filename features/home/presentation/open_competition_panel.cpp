/*
 * Asks the shell services for permission in a detached coroutine, then goes either to the console
 * route or to the access sheet.
 */
#include "features/home/presentation/open_competition_panel.h"

#include <QPointer>

#include "core/router/locations.h"
#include "features/home/presentation/shell_neighbours.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"

namespace dorv::home {

namespace {

platform::async::Task<void> openPanel(platform::state::ProviderContainer* container) {
  // Taken before the first suspension: the container can go away while the permission check runs,
  // and the raw pointer must not be used once this token has expired.
  const std::weak_ptr<bool> alive = container->aliveToken();
  const auto services = container->read(shellServicesProvider);
  const bool mayOpen = co_await services->mayOpenCompPanel(*container);
  if (alive.expired()) co_return;
  platform::router::Router* router = container->read(appRouterProvider);
  if (!router) co_return;
  if (mayOpen) {
    router->push(core::compPanelLocation());
    co_return;
  }
  QPointer<QWidget> root = router->rootNavigator();
  if (root) co_await services->showOrganizerAccessSheet(root);
}

}  // namespace

void openCompetitionPanel(platform::state::ProviderContainer& container) {
  platform::async::detach(openPanel(&container));
}

}  // namespace dorv::home
