// The state through which screens reach the climbers' records of routes: the repositories (indoor
// and outdoor), the signed-in climber's record of a route, their sends and records, a climber's
// send count, the sends on a wall, a person's records for the profiles and the climb scope.
//
//   const auto stat = ref.watch(routeStatProvider(route.id));   // AsyncValue<std::optional<routes::RouteStat>>
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "features/ascents/domain/ascent_repository.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}
namespace dorv::platform::docdb {
class Database;
}

namespace dorv::ascents {

extern const platform::state::Provider<std::shared_ptr<AscentRepository>> ascentRepositoryProvider;
// The same over "outdoorStats"; read only while outdoor areas are enabled (never, in this build).
extern const platform::state::Provider<std::shared_ptr<AscentRepository>> outdoorAscentRepositoryProvider;
// The signed-in climber's record of a route (none: no record), keyed by route id; signed out:
// never a value. Disposed when nobody watches it.
extern const platform::state::StreamProvider<std::optional<routes::RouteStat>>::family<QString> routeStatProvider;
// The signed-in climber's sends, newest first; signed out: never a value.
extern const platform::state::StreamProvider<QList<routes::RouteStat>> userSendsProvider;
// How many routes a climber has sent (the server's count), keyed by uid.
extern const platform::state::FutureProvider<qint64>::family<QString> userSendCountProvider;
extern const platform::state::StreamProvider<QList<routes::RouteStat>>::family<QString> wallSendsProvider;
// Every climber's record of a wall's routes (sends and attempts), as stored, keyed by wall id; none
// without a database. Disposed when nobody watches it.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> wallClimbRecordsProvider;
// The signed-in climber's records; signed out: never a value.
extern const platform::state::StreamProvider<QList<routes::RouteStat>> userRouteStatsProvider;

// A person's records as stored (undecoded maps) for the statistics of a profile: the indoor records
// unless the scope is outdoor, followed by the outdoor ones while outdoor areas are allowed and the
// scope takes them in; only sends when `sendsOnly`.
platform::async::Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database& db, const QString& uid,
                                                                    bool outdoorAllowed, routes::ClimbScope scope,
                                                                    bool sendsOnly);
// personStatMaps of (uid, sends only) under the effective scope; disposed when nobody watches it.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>
    personStatMapsProvider;
// The walls screen's repair of outdoor records: nothing to repair in this build, 0 at once.
extern const platform::state::FutureProvider<int> outdoorRepairProvider;

class ClimbScopeNotifier : public platform::state::Notifier<routes::ClimbScope> {
 public:
  static inline const QString kPreferenceKey = QStringLiteral("climb_scope_v1");
  routes::ClimbScope build(platform::state::Ref& ref);
  void set(routes::ClimbScope scope);

 private:
  platform::device::PreferencesStore* preferences_ = nullptr;
};
extern const platform::state::NotifierProvider<ClimbScopeNotifier> climbScopeProvider;
// The chosen scope while outdoor areas are enabled; "all" otherwise (always, in this build).
extern const platform::state::Provider<routes::ClimbScope> effectiveClimbScopeProvider;

}  // namespace dorv::ascents
