// The line a generated route follows over the wall: a polyline in wall metres (x sideways, y along
// the unrolled surface) with its arc lengths, from the start holds to the top holds and bent into
// one of the route shapes, or the line the user drew. The builder takes hand holds in a corridor
// around it; the option previews draw its shapes in a neutral frame.
#pragma once

#include <QList>
#include <QPointF>

#include "features/generator/domain/generator_options.h"

namespace dorv::core {
class RandomSource;
}

namespace dorv::generator {

struct PreparedWall;

class RoutePath {
 public:
  // A list of fewer than two points is taken twice in a row (one point becomes two equal ones).
  explicit RoutePath(QList<QPointF> points);

  const QList<QPointF>& points() const { return points_; }
  // The arc length, at least 1e-6.
  double length() const;
  // The point at path fraction s (clamped to 0..1).
  QPointF at(double s) const;

  // The distance from a point to the polyline and the path fraction of its nearest point; the
  // earliest of equally near segments wins.
  struct Projection {
    double d = 0;
    double t = 0;
  };
  Projection project(double x, double y) const;

  // A shape laid out laterally between lo and hi, running from 0 to len along the route.
  static RoutePath shape(RouteShape shape, core::RandomSource& random, double lo, double hi, double len);
  // The path of one generation on a wall: a drawn path of at least 2 points as it stands,
  // otherwise `shape` between the start holds and the top holds, as wide as the hand holds lie.
  static RoutePath forWall(RouteShape shape, const PreparedWall& wall, core::RandomSource& random,
                           const QList<QPointF>& customPath);

  // Straight segments, each as 8 evenly spaced points, then the last point.
  static QList<QPointF> _densify(const QList<QPointF>& points);
  // A uniform Catmull-Rom curve through every point, 12 samples a segment, then the last point.
  static QList<QPointF> _catmullRom(const QList<QPointF>& points);

 private:
  QList<QPointF> points_;
  QList<double> len_;
};

}  // namespace dorv::generator
