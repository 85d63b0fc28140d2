#include "features/routes/register_routes.h"

#include "core/router/screen_registry.h"
#include "features/routes/backend/routes_backend.h"
#include "features/routes/presentation/pages/route_detail_screen.h"
#include "features/routes/presentation/pages/route_sends_screen.h"
#include "features/routes/presentation/pages/short_link_resolver_screen.h"

namespace dorv::routes {

void registerRoutes() {
  registerRoutesBackend();
  // The route table hands "wallId" and "routeId", and "slug".
  core::ScreenRegistry::add(QStringLiteral("RouteDetailScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new RouteDetailScreen(a.values.value(QStringLiteral("wallId")).toString(),
                                 a.values.value(QStringLiteral("routeId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("RouteSendsScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new RouteSendsScreen(a.values.value(QStringLiteral("wallId")).toString(),
                                a.values.value(QStringLiteral("routeId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("ShortLinkResolverScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new ShortLinkResolverScreen(a.values.value(QStringLiteral("slug")).toString());
  });
}

}  // namespace dorv::routes
