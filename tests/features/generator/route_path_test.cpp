// The route path: arc lengths, points at a fraction, projections, the shapes with their draws, and
// the path laid over a wall between its start and top holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utils/random_source.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_path.h"
#include "tests/features/generator/synthetic_wall.h"

namespace dorv::generator {
namespace {

using test::SyntheticWall;
using test::Zone;

// Checks RoutePath in three layers: the polyline itself, the shapes drawn in a flat frame, and the
// path laid over a wall. The shape tests run a second RandomSource with the same seed and repeat
// the draws by hand, so they fix the order and the number of draws as well as the points; a
// changed order would give other routes for a known seed. The wall tests build a SyntheticWall in
// metres and compare the ends of the path with the means of its start and top holds.
void expectNear(QPointF got, QPointF want, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
  EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
}

TEST(RoutePath, LengthPointsAtAFractionAndProjections) {
  const RoutePath path({{0, 0}, {2, 0}, {2, 2}});
  EXPECT_DOUBLE_EQ(path.length(), 4);
  expectNear(path.at(0), {0, 0}, "start");
  expectNear(path.at(1), {2, 2}, "end");
  // Fractions count arc length and not points: half of 4 m is the corner after the first 2 m.
  expectNear(path.at(0.5), {2, 0}, "half of the arc length");
  expectNear(path.at(0.75), {2, 1}, "three quarters");
  expectNear(path.at(-3), {0, 0}, "clamped below");
  expectNear(path.at(7), {2, 2}, "clamped above");

  const RoutePath::Projection on = path.project(1, 0);
  EXPECT_NEAR(on.d, 0, 1e-12);
  EXPECT_NEAR(on.t, 0.25, 1e-12);
  // The nearest point is the end (2, 2), 3 m below, so t stays 1 and does not run past the path.
  const RoutePath::Projection beyond = path.project(2, 5);
  EXPECT_NEAR(beyond.d, 3, 1e-12);
  EXPECT_NEAR(beyond.t, 1, 1e-12);
  // Half a metre from both segments: the first one wins.
  const RoutePath::Projection tie = path.project(1.5, 0.5);
  EXPECT_NEAR(tie.d, 0.5, 1e-12);
  // The first segment gives t 1.5 / 4 = 0.375, the second would give 2.5 / 4 = 0.625, so the
  // winner of a tie decides the hold's progress.
  EXPECT_NEAR(tie.t, 1.5 / 4, 1e-12);
}

TEST(RoutePath, DegeneratePaths) {
  const RoutePath one({{0.4, 1.2}});
  // The single point is doubled, so there is still a segment to work with, and the length gets a
  // floor of 1e-6 that keeps divisions by it finite.
  EXPECT_EQ(one.points().size(), 2);
  EXPECT_DOUBLE_EQ(one.length(), 1e-6);
  expectNear(one.at(0.5), {0.4, 1.2}, "a one-point path is that point");
  const RoutePath::Projection p = one.project(0.4, 2.2);
  EXPECT_NEAR(p.d, 1, 1e-12);
  EXPECT_EQ(p.t, 0);

  const RoutePath none({});
  EXPECT_DOUBLE_EQ(none.length(), 1e-6);
  const RoutePath::Projection far = none.project(1, 1);
  // Without a point there is nothing to be near to, so the distance is infinite and fails a
  // comparison with a finite limit.
  EXPECT_EQ(far.d, std::numeric_limits<double>::infinity());
  EXPECT_EQ(far.t, 0);
}

TEST(RoutePath, DensifyAndCatmullRomKeepTheirControlPoints) {
  const QList<QPointF> two{{0, 0}, {0, 8}};
  const QList<QPointF> dense = RoutePath::_densify(two);
  // Eight steps for the segment plus the closing point.
  ASSERT_EQ(dense.size(), 9);
  for (int i = 0; i < 9; ++i) expectNear(dense[i], {0, double(i)}, "even steps");

  const QList<QPointF> four{{1, 0}, {0, 1}, {0, 3}, {1, 4}};
  const QList<QPointF> curve = RoutePath::_catmullRom(four);
  // Three segments of 12 steps and the closing point: 3 * 12 + 1 = 37, so control point i sits at
  // index 12 * i.
  ASSERT_EQ(curve.size(), 37);
  for (int i = 0; i < 4; ++i) expectNear(curve[12 * i], four[i], "the curve passes through every point");
}

// What one shape must do; the -1 entries are worked out in the shape's own branch of the test.
struct ShapeCase {
  RouteShape shape;
  int draws;         // -1: depends on the drawn k
  int points;        // -1: depends on the drawn k
  bool startsRight;  // first point on the right side (else left; ignored for direct and random)
  bool endsRight;
};

TEST(RoutePath, EveryShapeDrawsInItsOrderAndRunsBetweenItsSides) {
  const ShapeCase cases[] = {
      {RouteShape::direct, 4, 9, false, false},       {RouteShape::diagonalLeft, 2, 9, true, false},
      {RouteShape::diagonalRight, 2, 9, false, true}, {RouteShape::arc, 2, 37, true, true},
      {RouteShape::reverseArc, 2, 37, false, false},  {RouteShape::zigzag, 4, -1, false, false},
      {RouteShape::random, -1, -1, false, false},     {RouteShape::custom, 6, 9, false, false},
  };
  const double lo = -1, hi = 1, len = 3;
  for (const ShapeCase& c : cases) {
    for (quint64 seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " seed " << seed);
      core::RandomSource random(seed);
      const RoutePath path = RoutePath::shape(c.shape, random, lo, hi, len);
      // The same draws, made by hand.
      core::RandomSource probe(seed);
      const double w = hi - lo;
      // With a width of 2 the left side lies at -0.76, shifted by up to 0.08 either way. It has to
      // be drawn before the right side.
      const double left = lo + 0.12 * w + (probe.nextDouble() - 0.5) * 0.08 * w;
      const double right = hi - 0.12 * w + (probe.nextDouble() - 0.5) * 0.08 * w;
      const QList<QPointF>& pts = path.points();
      EXPECT_NEAR(pts.first().y(), 0, 1e-12);
      switch (c.shape) {
        case RouteShape::direct:
        case RouteShape::custom: {
          if (c.shape == RouteShape::custom) {
            // Custom without a drawn path throws two draws away before it takes the direct shape.
            probe.nextDouble();
            probe.nextDouble();
          }
          // The start lies in the middle half, from -0.5 to 0.5 here, and the end at most 0.12 to
          // either side of it.
          const double xs = lo + (0.25 + 0.5 * probe.nextDouble()) * w;
          const double end = xs + (probe.nextDouble() - 0.5) * 0.12 * w;
          expectNear(pts.first(), {xs, 0}, "direct start");
          expectNear(pts.last(), {end, len}, "direct end");
          break;
        }
        case RouteShape::zigzag: {
          const int k = probe.nextInt(2);
          bool b = probe.nextBool();
          EXPECT_EQ(pts.size(), 8 * (k + 3) + 1);
          for (int i = 0; i <= k + 3; ++i) {
            // The flag is flipped before its first use, so the path begins on the side opposite to
            // the one drawn.
            b = !b;
            // With k = 0 there are three legs of 8 steps, with corners at indices 0, 8, 16 and 24
            // and heights 0, 1, 2 and 3.
            expectNear(pts[8 * i], {b ? right : left, i * len / (k + 3)}, "alternating sides");
          }
          EXPECT_EQ(random.draws(), 4u);
          break;
        }
        case RouteShape::random: {
          const int k = probe.nextInt(2);
          const double span = right - left;
          expectNear(pts.first(), {left + probe.nextDouble() * span, 0}, "random start");
          for (int i = 1; i <= k + 2; ++i) {
            // Separate statements keep x before y; inside one arithmetic expression C++ would
            // leave the order of the two draws open.
            const double rx = probe.nextDouble();
            const double ry = probe.nextDouble();
            // For k = 0 and i = 1 the height is 3 * (1 / 3 ± 0.09), about 0.73 to 1.27.
            const double along = len * std::clamp(double(i) / (k + 3) + (ry - 0.5) * 0.18, 0.05, 0.95);
            expectNear(pts[12 * i], {left + rx * span, along}, "random control point");
          }
          expectNear(pts.last(), {left + probe.nextDouble() * span, len}, "random end");
          EXPECT_EQ(pts.size(), 12 * (k + 3) + 1);
          // Two sides, k, the first x, an x and a y for each inner point and the last x: 9 draws
          // for k = 0.
          EXPECT_EQ(random.draws(), quint64(2 + 1 + 1 + 2 * (k + 2) + 1));
          break;
        }
        default:
          expectNear(pts.first(), {c.startsRight ? right : left, 0}, "first side");
          expectNear(pts.last(), {c.endsRight ? right : left, len}, "last side");
      }
      if (c.draws >= 0) {
        EXPECT_EQ(random.draws(), quint64(c.draws));
      }
      if (c.points >= 0) {
        EXPECT_EQ(pts.size(), c.points);
      }
    }
  }
}

// Start holds around (0, 1), tops around (0.4, 3.5), hand holds spread over 2.4 m.
SyntheticWall plainWall() {
  // The means are exact on purpose, (0, 1) and (0.4, 3.5), so tests can name the ends of the line.
  // The hand holds climb from (-1.2, 1.5) to (1.0, 3.15).
  SyntheticWall wall;
  wall.add(-0.1, 0.9, HoldGrip::easy, Zone::start).add(0.1, 1.1, HoldGrip::easy, Zone::start);
  wall.add(0.3, 3.5, HoldGrip::easy, Zone::top).add(0.5, 3.5, HoldGrip::easy, Zone::top);
  for (int i = 0; i < 12; ++i) wall.add(-1.2 + 0.2 * i, 1.5 + 0.15 * i);
  return wall;
}

TEST(RoutePath, ACustomPathOfTwoPointsIsUsedAsItStandsWithoutADraw) {
  const PreparedWall wall = plainWall().build();
  core::RandomSource random(9);
  const QList<QPointF> drawn{{0.2, 0.5}, {-0.4, 3.0}};
  const RoutePath path = RoutePath::forWall(RouteShape::custom, wall, random, drawn);
  // The points come back unscaled and unshifted, already in wall metres.
  EXPECT_EQ(path.points(), drawn);
  EXPECT_EQ(random.draws(), 0u);
  // Another shape ignores the drawn path.
  EXPECT_NE(RoutePath::forWall(RouteShape::direct, wall, random, drawn).points(), drawn);
}

TEST(RoutePath, ACustomPathOfFewerPointsGivesTheDirectShapeAfterTwoSpentDraws) {
  const PreparedWall wall = plainWall().build();
  for (const QList<QPointF>& drawn : {QList<QPointF>{}, QList<QPointF>{{0.2, 0.5}}}) {
    core::RandomSource custom(4);
    core::RandomSource direct(4);
    // Both sources then read their fifth and sixth draws for the start and the end. The sides come
    // from different draws, which does not show because the direct shape ignores them.
    direct.nextDouble();
    direct.nextDouble();
    const RoutePath a = RoutePath::forWall(RouteShape::custom, wall, custom, drawn);
    const RoutePath b = RoutePath::forWall(RouteShape::direct, wall, direct, {});
    EXPECT_EQ(a.points(), b.points());
    EXPECT_EQ(a.points().size(), 9);
  }
}

TEST(RoutePath, OnAWallItRunsFromTheStartHoldsToTheTopHolds) {
  const PreparedWall wall = plainWall().build();
  core::RandomSource random(2);
  const RoutePath path = RoutePath::forWall(RouteShape::diagonalRight, wall, random, {});
  // From the mean of the start holds to the mean of the tops, give or take the sides' offsets
  // across the line between them.
  const QPointF a(0, 1), b(0.4, 3.5);
  // The unit vector from start to top; the shape's height runs along it and its sideways offsets
  // at right angles, so a pure offset has a dot product of 0 with it.
  const QPointF along = (b - a) / std::hypot(0.4, 2.5);
  const QPointF first = path.points().first() - a;
  const QPointF last = path.points().last() - b;
  EXPECT_NEAR(QPointF::dotProduct(first, along), 0, 1e-9);
  EXPECT_NEAR(QPointF::dotProduct(last, along), 0, 1e-9);
  // diagonalRight: from the left side to the right one.
  const QPointF lateral(along.y(), -along.x());
  // The lateral vector points right when looking up the line, so a negative product means the left
  // side.
  EXPECT_LT(QPointF::dotProduct(first, lateral), 0);
  EXPECT_GT(QPointF::dotProduct(last, lateral), 0);
}

TEST(RoutePath, TopsCloseToTheStartMakeThePathRunStraightUp) {
  struct Case {
    double highHold;  // a hand hold's height, or 0 for none
    double wantEnd;
  };
  for (const Case& c : {Case{0, 1.0 + 0.8}, Case{2.6, 2.6}}) {
    SyntheticWall wall;
    // The top is 0.3 m above the start and 0.3 m beside it, too close to give a direction. The
    // path ends 0.8 m above the start at 1.8, or at the higher hand hold at 2.6.
    wall.add(0, 1.0, HoldGrip::easy, Zone::start).add(0.3, 1.3, HoldGrip::easy, Zone::top);
    if (c.highHold > 0) wall.add(0.1, c.highHold);
    core::RandomSource random(3);
    const RoutePath path = RoutePath::forWall(RouteShape::diagonalLeft, wall.build(), random, {});
    EXPECT_NEAR(path.points().first().y(), 1.0, 1e-9) << c.highHold;
    EXPECT_NEAR(path.points().last().y(), c.wantEnd, 1e-9) << c.highHold;
  }
}

TEST(RoutePath, HandHoldsInANarrowBandStillGiveAtLeastThirtyCentimetresToEachSide) {
  SyntheticWall wall;
  wall.add(0, 1.0, HoldGrip::easy, Zone::start).add(0, 3.0, HoldGrip::easy, Zone::top);
  // The hand holds span 0.1 m, too narrow for a shape to show its sides.
  for (int i = 0; i < 6; ++i) wall.add(0.02 * i, 1.3 + 0.25 * i);
  core::RandomSource random(6);
  const RoutePath path = RoutePath::forWall(RouteShape::diagonalRight, wall.build(), random, {});
  core::RandomSource probe(6);
  // lo -0.3 and hi 0.3: 0.6 m wide, 12 % kept from each bound, then the drawn shift.
  const double left = -0.3 + 0.072 + (probe.nextDouble() - 0.5) * 0.048;
  const double right = 0.3 - 0.072 + (probe.nextDouble() - 0.5) * 0.048;
  // The line from the start to the top is vertical, so the lateral offset is x.
  EXPECT_NEAR(path.points().first().x(), left, 1e-9);
  EXPECT_NEAR(path.points().last().x(), right, 1e-9);
}

TEST(RoutePath, WithoutStartHoldsTheLowestHandHoldsMakeTheStart) {
  SyntheticWall wall;
  wall.add(0, 3.5, HoldGrip::easy, Zone::top);
  // Ten hand holds: the lowest three (at least 3, 20 % would be 2) make the start.
  for (int i = 0; i < 10; ++i) wall.add(i < 3 ? 0.3 * i : 1.0, 0.5 + 0.2 * i);
  // The lowest three have their mean at (0.3, 0.7). The rest stand at x 1.0, so a fourth hold
  // would pull the mean to (0.475, 0.8) and fail the check.
  core::RandomSource random(1);
  const RoutePath path = RoutePath::forWall(RouteShape::diagonalLeft, wall.build(), random, {});
  const QPointF start(0.3, 0.7);
  const QPointF end(0, 3.5);
  const QPointF along = (end - start) / std::hypot(end.x() - start.x(), end.y() - start.y());
  EXPECT_NEAR(QPointF::dotProduct(path.points().first() - start, along), 0, 1e-9);
}

}  // namespace
}  // namespace dorv::generator
