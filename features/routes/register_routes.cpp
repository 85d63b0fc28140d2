#include "features/routes/register_routes.h"

#include "core/router/screen_registry.h"
#include "core/session/session_overrides.h"
#include "features/routes/backend/routes_backend.h"
#include "core/widgets/transitional_screens.h"
#include "features/routes/presentation/screens/create_route_screen.h"
#include "features/routes/presentation/screens/edit_route_screen.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "features/routes/presentation/screens/route_sends_screen.h"
#include "features/routes/presentation/editor/co_author_picker.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/providers/route_upload_job.h"
#include "platform/state/consumer_widget.h"
#include "features/routes/presentation/screens/short_link_resolver_screen.h"

namespace dorv::routes {

namespace {

// The route forms. The route table hands "wallId" and the optional "sector" to the create form,
// and "wallId", "routeId" and the route object, when the route page attached it, to the edit form.
void registerRouteForms() {
  core::ScreenRegistry::add(QStringLiteral("CreateRouteScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    const QVariant sector = a.values.value(QStringLiteral("sector"));
    return new CreateRouteScreen(
        a.values.value(QStringLiteral("wallId")).toString(),
        sector.isValid() && !sector.isNull() ? std::optional<QString>(sector.toString()) : std::nullopt);
  });
  core::ScreenRegistry::add(QStringLiteral("EditRouteScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    if (const ClimbingRoute* route = std::any_cast<ClimbingRoute>(&a.object)) return new EditRouteAccessGate(*route);
    return new core::NotAvailableScaffold;
  });
  // The edit location's loader reads the route by id when the location came without it. The form
  // is built once: a change of the stored route while it is open does not replace what was typed.
  core::ScreenRegistry::setObjectSource(QStringLiteral("EditRouteScreen"),
                                        {[](const std::any& attached) -> std::optional<QString> {
                                           if (const ClimbingRoute* route = std::any_cast<ClimbingRoute>(&attached))
                                             return route->id;
                                           return std::nullopt;
                                         },
                                         [](platform::state::WidgetRef& ref, const QVariantMap& arguments) {
                                           const RouteKey key{arguments.value(QStringLiteral("wallId")).toString(),
                                                              arguments.value(QStringLiteral("routeId")).toString()};
                                           return core::ScreenObjectLookup::of(
                                               ref.watch(routeByIdProvider(key)), [](const ClimbingRoute& route) {
                                                 return core::ScreenObject{route.id, QString(), route};
                                               });
                                         }});
}

}  // namespace

void registerRoutes() {
  registerRoutesBackend();
  // The co-author picker checks a refusal with the session's route repository.
  core::SessionOverrides::add(QStringLiteral("routes.coAuthors"), [] {
    return std::vector<platform::state::Override>{editor::coAuthorRepositoryProvider.overrideWith(
        [](platform::state::Ref& ref) { return ref.watch(routeRepositoryProvider); })};
  });
  // Route saves the program did not finish go on at the next start of their climber.
  registerRouteJob();
  // The route table hands "wallId" and "routeId", and "slug".
  core::ScreenRegistry::add(QStringLiteral("RouteDetailScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new RouteDetailScreen(
        {a.values.value(QStringLiteral("wallId")).toString(), a.values.value(QStringLiteral("routeId")).toString()});
  });
  core::ScreenRegistry::add(QStringLiteral("RouteSendsScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new RouteSendsScreen(
        {a.values.value(QStringLiteral("wallId")).toString(), a.values.value(QStringLiteral("routeId")).toString()});
  });
  core::ScreenRegistry::add(QStringLiteral("ShortLinkResolverScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new ShortLinkResolverScreen(a.values.value(QStringLiteral("slug")).toString());
  });
  registerRouteForms();
}

}  // namespace dorv::routes
