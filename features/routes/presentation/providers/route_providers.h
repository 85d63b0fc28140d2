// The state through which screens reach routes: the repository, the daily limit, the routes of a
// wall the viewer may see, one route by its key, the order in which the
// user last saw a list of routes and the routes a user made. The climbers' records and sends and
// the climb scope are the ascents feature's (features/ascents/presentation/providers/ascent_provider.h).
//
//   const auto routes = ref.watch(wallRoutesProvider(wallId));   // AsyncValue<QList<ClimbingRoute>>
//   publishRouteOrder(this, {{route.wallId, route.id}, ...});
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "features/routes/domain/made_routes.h"
#include "features/routes/domain/route_key.h"
#include "features/routes/domain/route_repository.h"
#include "features/routes/domain/route_stat.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QWidget;

namespace dorv::routes {

extern const platform::state::Provider<std::shared_ptr<RouteRepository>> routeRepositoryProvider;
// Signed out: false without a read.
extern const platform::state::FutureProvider<bool> canCreateRouteProvider;
// Newest first; hidden routes only for their creator (everybody in administrator mode); shielded
// routes left out.
extern const platform::state::StreamProvider<QList<ClimbingRoute>>::family<QString> wallRoutesProvider;
// The whole route, live from its document, or none for a missing one; what the route page shows and
// the edit page's loader opens. Disposed when nobody watches it.
extern const platform::state::StreamProvider<std::optional<ClimbingRoute>>::family<RouteKey> routeByIdProvider;

class RouteOrderNotifier : public platform::state::Notifier<std::optional<RouteOrder>> {
 public:
  std::optional<RouteOrder> build(platform::state::Ref&) { return order_; }
  // An equal order changes nothing for the watchers.
  void set(std::optional<RouteOrder> order);

 private:
  std::optional<RouteOrder> order_;
};
extern const platform::state::NotifierProvider<RouteOrderNotifier> routeOrderProvider;

// Stores the order of a list across walls: entries with a blank id are skipped, the others keep
// their order and their values.
void publishRouteOrder(QWidget* context, const QList<RouteKey>& routes);

}  // namespace dorv::routes
