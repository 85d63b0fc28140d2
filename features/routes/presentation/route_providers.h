// The state through which screens reach routes: the repository, the daily limit, the routes of a
// wall the viewer may see, one route by its key, the order in which the
// user last saw a list of routes, the routes a user made, the signed-in climber's records and sends,
// a person's records for the profiles and the climb scope.
//
//   const auto routes = ref.watch(wallRoutesProvider(wallId));   // AsyncValue<QList<ClimbingRoute>>
//   publishRouteOrder(this, {{route.wallId, route.id}, ...});
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "features/routes/data/ascent_repository.h"
#include "features/routes/data/route_repository.h"
#include "features/routes/domain/route_key.h"
#include "features/routes/domain/route_stat.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QWidget;

namespace dorv::platform::device {
class PreferencesStore;
}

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

// The routes a user created or co-authors, newest first (by the server time of "createdAt"; none
// sorts last), at most `limit`; nothing until the creator query has answered.
platform::async::Stream<QList<platform::docdb::DocumentSnapshot>> watchMadeRoutes(platform::docdb::Database& db,
                                                                                  QString uid, int limit = 100,
                                                                                  bool outdoor = false);

extern const platform::state::Provider<std::shared_ptr<AscentRepository>> ascentRepositoryProvider;
// The same over "outdoorStats"; read only while outdoor areas are enabled (never, in this build).
extern const platform::state::Provider<std::shared_ptr<AscentRepository>> outdoorAscentRepositoryProvider;
// The signed-in climber's record of a route (none: no record), keyed by route id; signed out:
// never a value. Disposed when nobody watches it.
extern const platform::state::StreamProvider<std::optional<RouteStat>>::family<QString> routeStatProvider;
// The signed-in climber's sends, newest first; signed out: never a value.
extern const platform::state::StreamProvider<QList<RouteStat>> userSendsProvider;
// How many routes a climber has sent (the server's count), keyed by uid.
extern const platform::state::FutureProvider<qint64>::family<QString> userSendCountProvider;
extern const platform::state::StreamProvider<QList<RouteStat>>::family<QString> wallSendsProvider;
// Every climber's record of a wall's routes (sends and attempts), as stored, keyed by wall id; none
// without a database. Disposed when nobody watches it.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> wallClimbRecordsProvider;
// The signed-in climber's records; signed out: never a value.
extern const platform::state::StreamProvider<QList<RouteStat>> userRouteStatsProvider;

// A person's records as stored (undecoded maps) for the statistics of a profile: the indoor records
// unless the scope is outdoor, followed by the outdoor ones while outdoor areas are allowed and the
// scope takes them in; only sends when `sendsOnly`.
platform::async::Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database& db, const QString& uid,
                                                                    bool outdoorAllowed, ClimbScope scope,
                                                                    bool sendsOnly);
// personStatMaps of (uid, sends only) under the effective scope; disposed when nobody watches it.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>
    personStatMapsProvider;
// The walls screen's repair of outdoor records: nothing to repair in this build, 0 at once.
extern const platform::state::FutureProvider<int> outdoorRepairProvider;

class ClimbScopeNotifier : public platform::state::Notifier<ClimbScope> {
 public:
  static inline const QString kPreferenceKey = QStringLiteral("climb_scope_v1");
  ClimbScope build(platform::state::Ref& ref);
  void set(ClimbScope scope);

 private:
  platform::device::PreferencesStore* preferences_ = nullptr;
};
extern const platform::state::NotifierProvider<ClimbScopeNotifier> climbScopeProvider;
// The chosen scope while outdoor areas are enabled; "all" otherwise (always, in this build).
extern const platform::state::Provider<ClimbScope> effectiveClimbScopeProvider;

}  // namespace dorv::routes
