// Which marked holds of one photo overlap each other as they are laid out: markers keep a fixed
// radius in pixels while positions scale with the photo, so the answer depends on the laid-out
// size. Only vertices and centres are tested (an edge crossing alone does not count). Every pair is
// compared, so the cost grows with the square of the number of holds. Pure; safe on any thread.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <optional>
#include <vector>

namespace dorv::routes {

// Indices of the holds that overlap at least one other; empty with fewer than 2 holds or an empty
// size.
QSet<int> overlappingHolds(const QList<RoutePoint>& points, QSizeF size);

namespace detail {

// One hold laid out in pixels: its centre, marker radius and outline polygon (3 points or more).
struct LaidOutHold {
  QPointF centre;
  double radius = 0;
  std::optional<std::vector<QPointF>> polygon;
};
LaidOutHold layOutHold(const RoutePoint& point, QSizeF size);
// Even-odd point-in-polygon test in pixels.
bool inPoly(const std::vector<QPointF>& polygon, QPointF point);
bool hits(const LaidOutHold& a, const LaidOutHold& b);

}  // namespace detail
}  // namespace dorv::routes
