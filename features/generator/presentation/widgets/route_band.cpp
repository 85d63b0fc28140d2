/*
 * Turns a path in wall metres into a corridor in photo fractions, and paints that corridor at a
 * given size. Building thins the path, measures how far along it each kept point lies, steps
 * sideways by the half-width there and maps the results through the wall geometry. The painter
 * only scales the stored fractions, so one band can be drawn at several sizes without being built
 * again.
 */
#include "features/generator/presentation/widgets/route_band.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "features/generator/domain/wall_geometry.h"

namespace dorv::generator {

namespace {

double bandLength(QPointF v) { return std::hypot(v.x(), v.y()); }

}  // namespace

std::optional<RouteBand> RouteBand::of(const WallGeometry& geometry, const QList<QPointF>& path,
                                       const std::function<double(double)>& halfWidth, const QList<FootArea>& areas) {
  return of([&geometry](double mx, double s) { return geometry.toPhoto(mx, s); }, path, halfWidth, areas);
}

std::optional<RouteBand> RouteBand::of(const std::function<QPointF(double, double)>& toPhoto,
                                       const QList<QPointF>& path, const std::function<double(double)>& halfWidth,
                                       const QList<FootArea>& areas) {
  if (path.size() < 2) return std::nullopt;
  QList<QPointF> kept{path.first()};
  // The distance is taken from the last kept point, not from the previous one, so a run of tiny
  // steps still adds up: with steps of 0.02 m every third point is kept.
  for (qsizetype i = 1; i < path.size(); ++i)
    if (bandLength(path[i] - kept.last()) >= kKeepDistanceM) kept.append(path[i]);
  // When every later point lies within the keep distance of the first, the path's end is added
  // anyway, because a direction needs two points.
  if (kept.size() < 2) kept.append(path.last());

  const qsizetype n = kept.size();
  QList<double> s(n, 0.0);
  for (qsizetype i = 1; i < n; ++i) s[i] = s[i - 1] + bandLength(kept[i] - kept[i - 1]);
  // The floor keeps the fraction at 0 instead of 0 / 0 when all points coincide. Otherwise
  // segments of 1 m and 3 m give the fractions 0, 0.25 and 1.
  const double total = std::max(s.last(), 1e-6);

  RouteBand band;
  QList<QPointF> left, right;
  left.reserve(n);
  right.reserve(n);
  band.line.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    // The direction runs from the previous kept point to the next, which smooths the corners; the
    // two ends use their single neighbour.
    const QPointF d = kept[std::min(i + 1, n - 1)] - kept[std::max<qsizetype>(i - 1, 0)];
    const double dl = bandLength(d);
    // A quarter turn of the direction: a path going straight up, (0, 1), gives (-1, 0), so the
    // left edge has the smaller x. Neighbours that coincide have no direction and get a sideways
    // normal.
    const QPointF normal = dl < 1e-9 ? QPointF(1, 0) : QPointF(-d.y(), d.x()) / dl;
    const double w = halfWidth(s[i] / total);
    const QPointF l = kept[i] + w * normal, r = kept[i] - w * normal;
    left.append(toPhoto(l.x(), l.y()));
    right.append(toPhoto(r.x(), r.y()));
    band.line.append(toPhoto(kept[i].x(), kept[i].y()));
  }
  band.outline = left;
  // Walking the right edge backwards makes the outline one ring that closes without crossing
  // itself.
  for (qsizetype i = n - 1; i >= 0; --i) band.outline.append(right[i]);
  for (const FootArea& a : areas) {
    Area mapped;
    mapped.used = a.used;
    for (const QPointF& p : a.polygon) mapped.polygon.append(toPhoto(p.x(), p.y()));
    band.areas.append(mapped);
  }
  return band;
}

// Pen widths belong to the painter's coordinates, so the lines grow with the photo when the
// painter carries a zoom.
void RouteBandPainter::paint(QPainter& painter, QSizeF size) const {
  if (!band) return;
  const auto scaled = [size](const QList<QPointF>& points) {
    QPolygonF poly;
    poly.reserve(points.size());
    for (const QPointF& p : points) poly.append(QPointF(p.x() * size.width(), p.y() * size.height()));
    return poly;
  };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor orange = QColor::fromRgba(kBandFootArea);
  for (const RouteBand::Area& a : band->areas) {
    QPainterPath path;
    path.addPolygon(scaled(a.polygon));
    path.closeSubpath();
    if (a.used) {
      QColor fill = orange;
      fill.setAlphaF(0.18f);
      painter.fillPath(path, fill);
      QColor edge = orange;
      edge.setAlphaF(0.9f);
      painter.strokePath(path, QPen(edge, 1.6));
    } else {
      QColor edge(Qt::white);
      edge.setAlphaF(0.35f);
      painter.strokePath(path, QPen(edge, 1.0));
    }
  }
  QPainterPath corridor;
  corridor.addPolygon(scaled(band->outline));
  corridor.closeSubpath();
  QColor fill = color;
  fill.setAlphaF(0.2f);
  painter.fillPath(corridor, fill);
  QColor edge = color;
  edge.setAlphaF(0.8f);
  painter.strokePath(corridor, QPen(edge, 1.5));
  QPen centre(color, 2.0);
  centre.setCapStyle(Qt::RoundCap);
  centre.setJoinStyle(Qt::RoundJoin);
  painter.setPen(centre);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(scaled(band->line));
  painter.restore();
}

}  // namespace dorv::generator
