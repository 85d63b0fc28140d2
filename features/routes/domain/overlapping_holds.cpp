/*
 * Lays the holds out in pixels, compares each pair once and collects the indices of both holds of
 * a hit. The test in hits depends on the shapes: two markers compare their distance with their
 * radii, a marker and an outline test the marker's centre and the outline's vertices, and two
 * outlines test vertices and centres both ways.
 */
#include "features/routes/domain/overlapping_holds.h"

#include "features/routes/domain/hold_marks.h"

#include <cmath>

namespace dorv::routes {
namespace detail {

LaidOutHold layOutHold(const RoutePoint& point, QSizeF size) {
  LaidOutHold out;
  out.centre = {point.x * size.width(), point.y * size.height()};
  // The radius ignores the photo's size. Medium holds have radius 8 * 0.75 = 6, so at x 0.50 and
  // 0.52 on the same height they are 8 apart and overlap on a photo 400 wide, but are 16 apart and
  // clear at 800.
  out.radius = kEditorMarkerRadius * holdSizeFactor(point.size);
  if (point.outline && point.outline->size() >= RoutePoint::kMinOutlineNumbers) {
    std::vector<QPointF> polygon;
    const QList<double>& o = *point.outline;
    for (qsizetype i = 0; i + 1 < o.size(); i += 2) polygon.emplace_back(o[i] * size.width(), o[i + 1] * size.height());
    out.polygon = std::move(polygon);
  }
  return out;
}

bool inPoly(const std::vector<QPointF>& polygon, QPointF point) {
  bool inside = false;
  const size_t n = polygon.size();
  if (n == 0) return false;
  // j trails i and starts at the last vertex, so the closing edge is tested too.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = polygon[i].x(), yi = polygon[i].y(), xj = polygon[j].x(), yj = polygon[j].y();
    // Comparing both ends with the same strict < counts a vertex lying exactly on the ray's height
    // for one side only, and skips horizontal edges before the division.
    if ((point.y() < yi) != (point.y() < yj)) {
      const double cross = (xj - xi) * (point.y() - yi) / (yj - yi + 1e-12) + xi;
      if (point.x() < cross) inside = !inside;
    }
  }
  return inside;
}

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool markerHitsPolygon(const std::vector<QPointF>& polygon, QPointF centre, double radius) {
  if (inPoly(polygon, centre)) return true;
  for (const QPointF& v : polygon)
    if (distance(v, centre) < radius) return true;
  return false;
}

bool anyVertexInside(const std::vector<QPointF>& vertices, const std::vector<QPointF>& polygon) {
  for (const QPointF& v : vertices)
    if (inPoly(polygon, v)) return true;
  return false;
}

}  // namespace

bool hits(const LaidOutHold& a, const LaidOutHold& b) {
  // The strict comparison means that markers which just touch do not overlap.
  if (!a.polygon && !b.polygon) return distance(a.centre, b.centre) < a.radius + b.radius;
  if (a.polygon && !b.polygon) return markerHitsPolygon(*a.polygon, b.centre, b.radius);
  if (!a.polygon && b.polygon) return markerHitsPolygon(*b.polygon, a.centre, a.radius);
  // Both directions are needed: a small outline inside a large one has its vertices in the large
  // one, but not the reverse.
  return anyVertexInside(*a.polygon, *b.polygon) || anyVertexInside(*b.polygon, *a.polygon) ||
         inPoly(*a.polygon, b.centre) || inPoly(*b.polygon, a.centre);
}

}  // namespace detail

QSet<int> overlappingHolds(const QList<RoutePoint>& points, QSizeF size) {
  QSet<int> out;
  // The negated comparisons also turn away a NaN size, which <= 0 would let through.
  if (points.size() < 2 || !(size.width() > 0) || !(size.height() > 0)) return out;
  std::vector<detail::LaidOutHold> laid;
  laid.reserve(size_t(points.size()));
  for (const RoutePoint& p : points) laid.push_back(detail::layOutHold(p, size));
  for (size_t i = 0; i < laid.size(); ++i)
    for (size_t j = i + 1; j < laid.size(); ++j)
      if (detail::hits(laid[i], laid[j])) {
        out.insert(int(i));
        out.insert(int(j));
      }
  return out;
}

}  // namespace dorv::routes
