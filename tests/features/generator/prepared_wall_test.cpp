// A template's holds sorted for the generator: fallback tops, zones that overlap, the start band
// below the feet line, the spread of the hand holds and the copy without hard holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/wall_geometry.h"

namespace dorv::generator {
namespace {

// Builds small templates by hand, runs them through PreparedWall::from and checks how the holds
// are sorted into hand, foot, start and top lists and which figures are derived from them.
// Positions are fractions of the photo with y growing downwards, while the prepared my grows
// upwards in metres, so a small y means a high hold. The lists are compared by hold index, the
// position in the template, which a hold keeps when withoutHardHolds shortens the lists.
TemplateHold dot(double x, double y, HoldGrip grip = HoldGrip::medium, int size = 1) {
  return TemplateHold{x, y, grip, size, std::nullopt};
}

// Feet below 0.84, tops above 0.2, the start band between 0.66 and 0.9.
WallTemplate wallWith(QList<TemplateHold> holds) {
  WallTemplate t;
  t.photoW = 3000;
  t.photoH = 4000;
  t.bounds = {0.93, 0.07};
  t.sections = {WallSection{4.0, 30.0}};
  t.feet = ZoneLine{0.84, 0.84, false, true};
  t.top = ZoneLine{0.2, 0.2, false, true};
  t.startLo = ZoneLine{0.9, 0.9, false, true};
  t.startHi = ZoneLine{0.66, 0.66, false, true};
  t.holds = std::move(holds);
  return t;
}

// Reduces a list to its hold indices in list order, so a comparison checks the order as well as
// the members.
QList<int> indices(const QList<PreparedHold>& list) {
  QList<int> out;
  for (const PreparedHold& h : list) out.append(h.index);
  return out;
}

TEST(PreparedWall, TakesTheHighestHandHoldsAsTopsWhenNoneAreMarked) {
  QList<TemplateHold> ten;
  // The holds climb from y 0.7 to 0.295 and stay below the top line at 0.2, so none is marked as a
  // top and the fallback has to choose.
  for (int i = 0; i < 10; ++i) ten.append(dot(0.1 + 0.08 * i, 0.7 - 0.045 * i));
  const PreparedWall wall = PreparedWall::from(wallWith(ten));
  // Highest first, and taken out of the hand holds. They keep inTop false, since that flag tells
  // of the zone and not of the role.
  EXPECT_EQ(indices(wall.topHolds), (QList<int>{9, 8, 7}));
  EXPECT_EQ(indices(wall.handHolds), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
  for (const PreparedHold& h : wall.topHolds) EXPECT_FALSE(h.inTop);
  double sum = 0;
  for (const PreparedHold& h : wall.topHolds) sum += h.my;
  EXPECT_DOUBLE_EQ(wall.topMy, sum / 3);
  EXPECT_DOUBLE_EQ(wall.maxMy, wall.holds[9].my);

  const PreparedWall four = PreparedWall::from(wallWith(ten.mid(0, 4)));
  // With four holds the fallback takes none, which leaves them as hand holds; topMy then falls
  // back to the highest hold.
  EXPECT_TRUE(four.topHolds.isEmpty());
  EXPECT_EQ(indices(four.handHolds), (QList<int>{0, 1, 2, 3}));
  EXPECT_DOUBLE_EQ(four.topMy, four.maxMy);
}

TEST(PreparedWall, SortsEachHoldByItsZones) {
  WallTemplate t = wallWith({dot(0.5, 0.5), dot(0.3, 0.87), dot(0.5, 0.1), dot(0.6, 0.7), dot(0.2, 0.3)});
  // A second template whose feet zone reaches into the top zone.
  WallTemplate overlap = wallWith({dot(0.5, 0.15)});
  overlap.feet = ZoneLine{0.1, 0.1, false, true};
  const PreparedWall wall = PreparedWall::from(t);
  // Hold 1 at y 0.87 lies below the feet line at 0.84, so it is kept out of the hand holds even
  // though it can start a route.
  EXPECT_EQ(indices(wall.feetHolds), (QList<int>{1}));
  EXPECT_EQ(indices(wall.topHolds), (QList<int>{2}));
  EXPECT_EQ(indices(wall.handHolds), (QList<int>{0, 3, 4}));
  // Below the feet line in the start band: a start hold and a foot hold.
  EXPECT_EQ(indices(wall.startHolds), (QList<int>{1, 3}));
  const PreparedWall both = PreparedWall::from(overlap);
  // y 0.15 is below the feet line at 0.1 and above the top line at 0.2; feet win, and inTop is
  // cleared too.
  EXPECT_EQ(indices(both.feetHolds), (QList<int>{0}));
  EXPECT_TRUE(both.topHolds.isEmpty());
  EXPECT_FALSE(both.holds[0].inTop);

  const WallGeometry g(t);
  const PreparedHold& h = wall.holds[0];
  // toMeters gives the height first and the sideways position second. Exact equality holds because
  // both sides make the same computation.
  EXPECT_EQ(h.my, g.toMeters(0.5, 0.5).first);
  EXPECT_EQ(h.mx, g.toMeters(0.5, 0.5).second);
  EXPECT_EQ(h.height, g.heightAt(0.5));
  EXPECT_EQ(h.angle, 30);
  EXPECT_EQ(wall.reachM, g.reachMeters());
}

TEST(PreparedWall, SizesHoldsBeyondANormalDot) {
  const Polygon outline{0.45, 0.45, 0.55, 0.45, 0.55, 0.55, 0.45, 0.55};
  // The holds share one position, so the radii differ by size and outline alone. The outline here
  // spans a tenth of the photo each way.
  const PreparedWall wall = PreparedWall::from(wallWith(
      {dot(0.5, 0.5), dot(0.5, 0.5, HoldGrip::medium, 2), TemplateHold{0.5, 0.5, HoldGrip::hard, 1, outline},
       dot(0.5, 0.5, HoldGrip::easy, 0), TemplateHold{0.5, 0.5, HoldGrip::hard, 1, Polygon{0, 0, 1, 0, 1, 1, 0, 1}}}));
  EXPECT_EQ(wall.holds[0].radius, 0);
  EXPECT_GT(wall.holds[1].radius, 0);
  EXPECT_GT(wall.holds[2].radius, wall.holds[1].radius);
  EXPECT_EQ(wall.holds[3].radius, 0);    // smaller than a normal dot: never below 0
  EXPECT_EQ(wall.holds[4].radius, 0.3);  // the whole photo: capped
}

TEST(PreparedWall, SpreadOfTheHandHolds) {
  QList<TemplateHold> many;
  // The x values fall as the index grows, so the spread comes out right only if the positions are
  // sorted before the ranks are picked.
  for (int i = 0; i < 26; ++i) many.append(dot(0.95 - 0.035 * i, 0.5));
  const PreparedWall wall = PreparedWall::from(wallWith(many));
  ASSERT_EQ(wall.handHolds.size(), 23);  // three taken as tops
  QList<double> mx;
  for (const PreparedHold& h : wall.handHolds) mx.append(h.mx);
  std::sort(mx.begin(), mx.end());
  EXPECT_EQ(wall.spreadLo, mx[2]);   // round(22 * 0.08) = 2
  EXPECT_EQ(wall.spreadHi, mx[20]);  // round(22 * 0.92) = 20

  WallTemplate marked = wallWith(many);
  marked.holds.append(dot(0.5, 0.1));  // a top hold: all 26 stay hand holds
  const PreparedWall all = PreparedWall::from(marked);
  ASSERT_EQ(all.handHolds.size(), 26);
  QList<double> allMx;
  for (const PreparedHold& h : all.handHolds) allMx.append(h.mx);
  std::sort(allMx.begin(), allMx.end());
  // With 26 hand holds the ranks are 25 * 0.08 = 2 and 25 * 0.92 = 23.
  EXPECT_EQ(all.spreadLo, allMx[2]);
  EXPECT_EQ(all.spreadHi, allMx[23]);

  const PreparedWall one = PreparedWall::from(wallWith({dot(0.3, 0.5)}));
  // A single hold has rank 0 for both ends, so the spread has no width; code that divides by it
  // must allow for that.
  EXPECT_EQ(one.spreadLo, one.handHolds[0].mx);
  EXPECT_EQ(one.spreadHi, one.handHolds[0].mx);
  const PreparedWall none = PreparedWall::from(wallWith({}));
  EXPECT_TRUE(none.holds.isEmpty() && none.handHolds.isEmpty() && none.topHolds.isEmpty());
  EXPECT_EQ(none.maxMy, 0);
  EXPECT_EQ(none.topMy, 0);
  EXPECT_EQ(none.spreadLo, 0);
  EXPECT_EQ(none.spreadHi, 0);
}

TEST(PreparedWall, WithoutHardHoldsKeepsFeetAndFigures) {
  const PreparedWall wall =
      PreparedWall::from(wallWith({dot(0.5, 0.1, HoldGrip::hard), dot(0.4, 0.5, HoldGrip::hard), dot(0.6, 0.5),
                                   dot(0.5, 0.9, HoldGrip::hard), dot(0.3, 0.7, HoldGrip::easy)}));
  const PreparedWall easier = wall.withoutHardHolds();
  EXPECT_TRUE(easier.topHolds.isEmpty());
  EXPECT_EQ(indices(easier.handHolds), (QList<int>{2, 4}));
  // Hold 3 is hard and leaves the general list, yet it stays among the feet: a hard grip rules a
  // hold out for hands alone. Positions in the shortened list no longer match the indices.
  EXPECT_EQ(indices(easier.holds), (QList<int>{2, 4}));
  EXPECT_EQ(indices(easier.startHolds), (QList<int>{4}));
  EXPECT_EQ(indices(easier.feetHolds), (QList<int>{3}));
  // The figures are carried over and not computed again, so topMy still tells where the tops were
  // although the top list is now empty.
  EXPECT_EQ(easier.topMy, wall.topMy);
  EXPECT_EQ(easier.maxMy, wall.maxMy);
  EXPECT_EQ(easier.spreadLo, wall.spreadLo);
  EXPECT_EQ(easier.reachM, wall.reachM);
}

}  // namespace
}  // namespace dorv::generator
