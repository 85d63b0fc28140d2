/*
 * Decides which routes the wall photo shows. positionedRoutes picks those that can be placed,
 * recordsOfWall supplies the climber's record for each, and markerDrawn combines the tag chips,
 * the status filter and the highlighted route into one answer per marker.
 */
#include "features/map/domain/wall_routes_filter.h"

#include <algorithm>

#include "core/utils/route_tag_utils.h"

namespace dorv::map {

using core::RouteTagUtils;
using routes::ClimbingRoute;
using routes::RouteStat;

TagChipState WallMapFilters::stateOf(const QString& tag) const {
  if (included.contains(tag)) return TagChipState::included;
  if (excluded.contains(tag)) return TagChipState::excluded;
  return TagChipState::neutral;
}

// A tag sits in at most one of the two sets: each step removes it from the old set as it enters
// the next.
void WallMapFilters::cycleTag(const QString& tag) {
  switch (stateOf(tag)) {
    case TagChipState::neutral:
      included.insert(tag);
      break;
    case TagChipState::included:
      included.remove(tag);
      excluded.insert(tag);
      break;
    case TagChipState::excluded:
      excluded.remove(tag);
      break;
  }
}

void WallMapFilters::toggleStatus(MapStatus chosen) {
  if (status == chosen)
    status.reset();
  else
    status = chosen;
}

// Both ends of the range count, so a route at exactly 0 or 1 stays; one with a single coordinate
// is left out.
QList<ClimbingRoute> positionedRoutes(const QList<ClimbingRoute>& routes) {
  QList<ClimbingRoute> out;
  for (const ClimbingRoute& r : routes)
    if (r.mapX && r.mapY && *r.mapX >= 0 && *r.mapX <= 1 && *r.mapY >= 0 && *r.mapY <= 1) out.append(r);
  std::sort(out.begin(), out.end(), [](const ClimbingRoute& a, const ClimbingRoute& b) { return a.id < b.id; });
  return out;
}

QHash<QString, RouteStat> recordsOfWall(const QList<RouteStat>& stats, const QString& wallId) {
  QHash<QString, RouteStat> out;
  // Should a route have two records, the later one in the list wins.
  for (const RouteStat& s : stats)
    if (s.wallId == wallId) out.insert(s.routeId, s);
  return out;
}

// A null record means the climber has none for the route. The states overlap: 3 attempts without a
// send match both inProgress and notSent, while a send with 0 attempts matches only sent.
bool statusHolds(std::optional<MapStatus> status, const RouteStat* r) {
  if (!status) return true;
  switch (*status) {
    case MapStatus::notTried:
      return !r || (r->attempts == 0 && !r->sent);
    case MapStatus::inProgress:
      return r && r->attempts > 0 && !r->sent;
    case MapStatus::notSent:
      return !r || !r->sent;
    case MapStatus::sent:
      return r && r->sent;
  }
  return true;
}

bool markerDrawn(const ClimbingRoute& route, const WallMapFilters& filters,
                 const std::optional<QString>& highlightRouteId, const RouteStat* record) {
  if (highlightRouteId && route.id == *highlightRouteId) return true;
  // Generator tags are excluded as a group: excluding one hides the routes that carry any of them.
  const bool generatorExcluded = std::any_of(filters.excluded.begin(), filters.excluded.end(),
                                             [](const QString& t) { return RouteTagUtils::isGeneratorTag(t); });
  for (const QString& tag : route.tags) {
    // Exclusion is tested before inclusion, so a route with one included and one excluded tag is
    // hidden.
    if (filters.excluded.contains(tag)) return false;
    if (generatorExcluded && RouteTagUtils::isGeneratorTag(tag)) return false;
  }
  // One included tag is enough; a route need not carry them all.
  if (!filters.included.isEmpty() && std::none_of(route.tags.begin(), route.tags.end(),
                                                  [&](const QString& t) { return filters.included.contains(t); }))
    return false;
  return statusHolds(filters.status, record);
}

QStringList mapTags(const QList<ClimbingRoute>& routes) {
  QStringList all;
  for (const ClimbingRoute& r : routes)
    for (const QString& tag : r.tags)
      if (!all.contains(tag)) all.append(tag);
  return RouteTagUtils::ordered(all);
}

}  // namespace dorv::map
