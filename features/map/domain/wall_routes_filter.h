// Which routes the wall-map photo plots and which of them the climber's filters let through:
// routes with a position on the photo (sorted by id, so that the spread does not depend on the
// order they arrive in), the progress filter by the climber's own record, and the three-state
// tag chips (neutral, included, excluded).
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"

namespace dorv::map {

enum class MapStatus { notTried, inProgress, notSent, sent };
enum class TagChipState { neutral, included, excluded };

struct WallMapFilters {
  std::optional<MapStatus> status;
  QSet<QString> included;
  QSet<QString> excluded;

  TagChipState stateOf(const QString& tag) const;
  // neutral -> included -> excluded -> neutral.
  void cycleTag(const QString& tag);
  // Choosing the chosen status clears the filter.
  void toggleStatus(MapStatus status);
};

// Routes whose mapX and mapY are both within 0..1, by ascending id.
QList<routes::ClimbingRoute> positionedRoutes(const QList<routes::ClimbingRoute>& routes);
// The climber's records of this wall by route id.
QHash<QString, routes::RouteStat> recordsOfWall(const QList<routes::RouteStat>& stats, const QString& wallId);
bool statusHolds(std::optional<MapStatus> status, const routes::RouteStat* record);
// The highlighted route is always drawn; the others pass the tag and status filters.
bool markerDrawn(const routes::ClimbingRoute& route, const WallMapFilters& filters,
                 const std::optional<QString>& highlightRouteId, const routes::RouteStat* record);
// Each distinct tag of the routes once, in the order of the route tags (generator tags last).
QStringList mapTags(const QList<routes::ClimbingRoute>& routes);

}  // namespace dorv::map
