/*
 * Builds the line of a route and answers questions about it by arc length. forWall() finds a start
 * and an end point on the wall, has shape() draw the line in a local frame (x across, y along the
 * route) and turns the result into wall metres. shape() sets a few control points from random
 * draws and refines them into straight or curved polylines. The constructor stores the running arc
 * lengths beside the points, and at() and project() rely on both lists having the same size.
 */
#include "features/generator/domain/route_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utils/random_source.h"
#include "features/generator/domain/prepared_wall.h"

namespace dorv::generator {

namespace {

constexpr int kDensifySteps = 8;
constexpr int kCurveSamples = 12;
// Stands in for the length of a path whose points all coincide, so that dividing by it stays
// possible.
constexpr double kMinLength = 1e-6;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

// Doubling the list gives a single point one segment of length zero; an empty list stays empty,
// which at() and project() check for. Points (0,0), (3,4), (3,5) give the arc lengths 0, 5, 6.
RoutePath::RoutePath(QList<QPointF> points) : points_(std::move(points)) {
  if (points_.size() < 2) points_ += points_;
  len_.reserve(points_.size());
  for (qsizetype i = 0; i < points_.size(); ++i)
    len_.append(i == 0 ? 0.0 : len_[i - 1] + distance(points_[i - 1], points_[i]));
}

double RoutePath::length() const { return std::max(len_.isEmpty() ? 0.0 : len_.last(), kMinLength); }

// Finds the first segment whose end reaches the target length and interpolates in it. With arc
// lengths 0, 5, 6 and s = 0.75 the target is 4.5, so the point lies 0.9 of the way along the first
// segment.
QPointF RoutePath::at(double s) const {
  if (points_.isEmpty()) return {};
  const double target = std::clamp(s, 0.0, 1.0) * length();
  for (qsizetype i = 1; i < points_.size(); ++i) {
    if (len_[i] < target) continue;
    const double span = len_[i] - len_[i - 1];
    const double f = span >= 1e-9 ? (target - len_[i - 1]) / span : 0.0;
    return points_[i - 1] + f * (points_[i] - points_[i - 1]);
  }
  return points_.last();
}

RoutePath::Projection RoutePath::project(double x, double y) const {
  double bestD = std::numeric_limits<double>::infinity();
  double bestArc = 0;
  const QPointF p(x, y);
  for (qsizetype i = 1; i < points_.size(); ++i) {
    const QPointF a = points_[i - 1];
    const QPointF v = points_[i] - a;
    const double h = QPointF::dotProduct(v, v);
    // The foot of the perpendicular as a fraction of the segment, clamped so that it stays between
    // the ends; a segment of almost no length counts as its first point.
    const double u = h < 1e-12 ? 0.0 : std::clamp(QPointF::dotProduct(p - a, v) / h, 0.0, 1.0);
    const double d = distance(p, a + u * v);
    if (d < bestD) {
      bestD = d;
      bestArc = len_[i - 1] + u * (len_[i] - len_[i - 1]);
    }
  }
  // Only an empty path gets here with fewer than two points. It must return before len_.last(),
  // and its distance is infinite.
  if (points_.size() < 2) return {bestD, 0};
  return {bestD, bestArc / std::max(len_.last(), kMinLength)};
}

QList<QPointF> RoutePath::_densify(const QList<QPointF>& points) {
  QList<QPointF> out;
  if (points.isEmpty()) return out;
  out.reserve(kDensifySteps * (points.size() - 1) + 1);
  // Each segment leaves out its end, which is the start of the next one, so no point appears
  // twice; two points become 8 + 1.
  for (qsizetype i = 1; i < points.size(); ++i)
    for (int k = 0; k < kDensifySteps; ++k)
      out.append(points[i - 1] + (double(k) / kDensifySteps) * (points[i] - points[i - 1]));
  out.append(points.last());
  return out;
}

QList<QPointF> RoutePath::_catmullRom(const QList<QPointF>& points) {
  QList<QPointF> out;
  if (points.isEmpty()) return out;
  const qsizetype n = points.size();
  out.reserve(kCurveSamples * (n - 1) + 1);
  for (qsizetype i = 0; i + 1 < n; ++i) {
    // At both ends the missing neighbour is replaced by the end point itself, so the curve starts
    // and stops exactly on the outer control points.
    const QPointF p0 = points[std::max<qsizetype>(i - 1, 0)];
    const QPointF p1 = points[i];
    const QPointF p2 = points[i + 1];
    const QPointF p3 = points[std::min<qsizetype>(i + 2, n - 1)];
    for (int k = 0; k < kCurveSamples; ++k) {
      const double s = double(k) / kCurveSamples;
      out.append(0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * (s * s) +
                        (3 * p1 - p0 - 3 * p2 + p3) * (s * s * s)));
    }
  }
  out.append(points.last());
  return out;
}

// The order and number of draws decide what a seed produces. The two lateral draws come first for
// each shape, even for those that do not use left and right.
RoutePath RoutePath::shape(RouteShape shape, core::RandomSource& random, double lo, double hi, double len) {
  const double w = std::max(hi - lo, 0.3);
  const double L = std::max(len, 0.3);
  const double r1 = random.nextDouble();
  const double r2 = random.nextDouble();
  const double m = 0.12 * w;
  // The side lines sit 0.08 to 0.16 of the width inside the edges for draws in 0..1. With lo = -1
  // and hi = 1, left falls in -0.84..-0.68 and right in 0.68..0.84.
  const double left = lo + m + (r1 - 0.5) * 0.08 * w;
  const double right = hi - m + (r2 - 0.5) * 0.08 * w;
  QList<QPointF> control;
  bool smooth = false;
  switch (shape) {
    case RouteShape::direct: {
      const double r3 = random.nextDouble();
      const double r4 = random.nextDouble();
      const double xs = lo + (0.25 + 0.5 * r3) * w;
      control = {{xs, 0}, {xs + (r4 - 0.5) * 0.12 * w, len}};
      break;
    }
    case RouteShape::diagonalLeft:
      control = {{right, 0}, {left, len}};
      break;
    case RouteShape::diagonalRight:
      control = {{left, 0}, {right, len}};
      break;
    case RouteShape::arc:
      control = {{right, 0}, {left, 0.12 * L}, {left, 0.68 * L}, {right, len}};
      smooth = true;
      break;
    case RouteShape::reverseArc:
      control = {{left, 0}, {right, 0.12 * L}, {right, 0.68 * L}, {left, len}};
      smooth = true;
      break;
    case RouteShape::zigzag: {
      const int k = random.nextInt(2);
      bool b = random.nextBool();
      for (int i = 0; i <= k + 3; ++i) {
        // Flipped before use, so the first corner lies opposite to the drawn side. With k = 0
        // there are four corners, at 0, L/3, 2L/3 and L.
        b = !b;
        control.append({b ? right : left, i * L / (k + 3)});
      }
      break;
    }
    case RouteShape::random: {
      const int k = random.nextInt(2);
      const double r = random.nextDouble();
      const double span = right - left;
      control.append({left + r * span, 0});
      for (int i = 1; i <= k + 2; ++i) {
        const double rx = random.nextDouble();
        const double ry = random.nextDouble();
        // The jitter is at most 0.09 either way while the steps are 1/(k + 3) apart, so the points
        // keep rising: for k = 0 they lie in 0.243..0.423 and 0.577..0.757.
        control.append({left + rx * span, L * std::clamp(double(i) / (k + 3) + (ry - 0.5) * 0.18, 0.05, 0.95)});
      }
      const double re = random.nextDouble();
      control.append({left + re * span, len});
      smooth = true;
      break;
    }
    case RouteShape::custom:
      // Without a drawn path: the direct shape, after the two lateral draws above.
      return RoutePath::shape(RouteShape::direct, random, lo, hi, len);
  }
  return RoutePath(smooth ? _catmullRom(control) : _densify(control));
}

RoutePath RoutePath::forWall(RouteShape shape, const PreparedWall& wall, core::RandomSource& random,
                             const QList<QPointF>& customPath) {
  // A drawn path takes no random draws, so the builder starts at the beginning of the seed's
  // sequence.
  if (shape == RouteShape::custom && customPath.size() >= 2) return RoutePath(customPath);

  QList<PreparedHold> starts = wall.startHolds;
  if (starts.isEmpty()) {
    starts = wall.handHolds;
    std::stable_sort(starts.begin(), starts.end(),
                     [](const PreparedHold& a, const PreparedHold& b) { return a.my < b.my; });
    // Without marked start holds the lowest fifth of the hand holds stands in, but at least 3: 40
    // holds give 8, 10 holds give 3.
    const auto keep = std::max<qsizetype>(qsizetype(std::round(0.2 * double(starts.size()))), 3);
    if (starts.size() > keep) starts.resize(keep);
  }
  double x0 = (wall.spreadLo + wall.spreadHi) / 2;
  double y0 = 0;
  if (!starts.isEmpty()) {
    x0 = y0 = 0;
    for (const PreparedHold& h : std::as_const(starts)) {
      x0 += h.mx;
      y0 += h.my;
    }
    x0 /= double(starts.size());
    y0 /= double(starts.size());
  }
  double x1 = x0;
  double y1 = wall.maxMy;
  if (!wall.topHolds.isEmpty()) {
    x1 = y1 = 0;
    for (const PreparedHold& h : wall.topHolds) {
      x1 += h.mx;
      y1 += h.my;
    }
    x1 /= double(wall.topHolds.size());
    y1 /= double(wall.topHolds.size());
  }
  double len = std::hypot(x1 - x0, y1 - y0);
  // Start and end too close together give no usable direction. The route then runs straight up for
  // at least 0.8 m, which also keeps len away from zero in the divisions below.
  if (len < 0.5) {
    x1 = x0;
    y1 = std::max(y0 + 0.8, wall.maxMy);
    len = y1 - y0;
  }
  const double ax = (x1 - x0) / len;
  const double ay = (y1 - y0) / len;

  QList<double> offsets;
  offsets.reserve(wall.handHolds.size());
  // The signed distance of a hold sideways from the start-to-end line; on a vertical route it is
  // simply h.mx - x0.
  for (const PreparedHold& h : wall.handHolds) offsets.append((h.mx - x0) * ay - (h.my - y0) * ax);
  std::sort(offsets.begin(), offsets.end());
  double lo = 0;
  double hi = 0;
  if (!offsets.isEmpty()) {
    const double c = double(offsets.size() - 1);
    // Cuts off the outermost holds so that a few strays do not widen the route: of 26 sorted
    // offsets, numbers 2 and 23 (counted from 0) are taken.
    lo = offsets[qsizetype(std::round(0.08 * c))];
    hi = offsets[qsizetype(std::round(0.92 * c))];
  }
  if (hi - lo < 0.6) {
    // Guarantees a width of at least 0.6 m that includes the centre line.
    lo = std::min(lo, -0.3);
    hi = std::max(hi, 0.3);
  }

  const RoutePath local = RoutePath::shape(shape, random, lo, hi, len);
  QList<QPointF> out;
  out.reserve(local.points().size());
  // The inverse of the offset formula above: local (0, 0) lands on the start point and (0, len) on
  // the end point.
  for (const QPointF& p : local.points()) out.append({x0 + p.x() * ay + p.y() * ax, y0 - p.x() * ax + p.y() * ay});
  return RoutePath(std::move(out));
}

}  // namespace dorv::generator
