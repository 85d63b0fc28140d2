// The application's router: every location, the screen it builds and with which arguments, the
// main shell with its five tabs, the session redirects and the competition-panel guard. One router
// per provider container, so a restart of the session starts it at its initial location again.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/router/router_session.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider.h"

namespace dorv::core {

// One per container; the router is made from it.
extern const platform::state::Provider<std::shared_ptr<RouterSession>> routerSessionProvider;

// The profile screen's initial tab for the query parameter tab of "/profile" (exact comparison).
int profileTabIndex(const std::optional<QString>& tab);

// The route table, in the order the router tries it.
std::vector<platform::router::Route> appRoutes();

// Where the router starts: "/home", or a start location the platform gave other than "/".
QString initialAppLocation(const std::optional<QString>& platformStart);
// The start location the platform gives (set by start-up from the command line's deep link).
void setPlatformStartLocation(std::optional<QString> location);

// How the router's pages move: on the toolkit's animation driver (instant while its animations
// are off). A test gives its own control through the container's overrides.
extern const platform::state::Provider<std::shared_ptr<platform::router::TransitionControl>> transitionControlProvider;

std::shared_ptr<platform::router::Router> createAppRouter(platform::state::Ref& ref);

extern const platform::state::Provider<std::shared_ptr<platform::router::Router>> routerProvider;

}  // namespace dorv::core
