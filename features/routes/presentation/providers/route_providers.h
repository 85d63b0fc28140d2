// The state through which screens reach routes: the repository, the daily limit, the routes of a
// wall the viewer may see, whether a route was climbed, one route by id, the order in which the
// user last saw a list of routes and the routes a user made. The climbers' records and sends and
// the climb scope are the ascents feature's (features/ascents/presentation/providers/ascent_provider.h).
//
//   const auto routes = ref.watch(wallRoutesProvider(wallId));   // AsyncValue<QList<ClimbingRoute>>
//   publishRouteOrder(this, {{route.id, route.wallId}, ...});
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "features/routes/domain/made_routes.h"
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
// Keyed by (routeId, wallId).
extern const platform::state::StreamProvider<bool>::family<QPair<QString, QString>> routeClimbedProvider;
// Keyed by (wallId, routeId): the whole route, or none for a missing one.
extern const platform::state::FutureProvider<std::optional<ClimbingRoute>>::family<QPair<QString, QString>>
    routeByIdProvider;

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
void publishRouteOrder(QWidget* context, const QList<QPair<QString, QString>>& routeAndWallIds);

}  // namespace dorv::routes
