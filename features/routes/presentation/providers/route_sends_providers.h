// What the route page's community card and the route's sends list read: the route's sends, live
// from the climbers' records, and the backend's tally of difficulty votes for the route.
//
//   const auto sends = ref.watch(routeSendsProvider({wallId, routeId}));   // AsyncValue<QList<RouteStat>>
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "features/routes/domain/route_key.h"
#include "features/routes/domain/route_stat.h"
#include "platform/docdb/value.h"
#include "platform/state/stream_provider.h"

namespace dorv::routes {

// Every record of the route with `sent` true, decoded, in the order the query delivers them;
// disposed when no view watches it.
extern const platform::state::StreamProvider<QList<RouteStat>>::family<RouteKey> routeSendsProvider;

// Keyed by route id: the data of `gradeVotes/{routeId}`, none while the document does not exist.
extern const platform::state::StreamProvider<std::optional<platform::docdb::Map>>::family<QString> gradeVotesProvider;

}  // namespace dorv::routes
