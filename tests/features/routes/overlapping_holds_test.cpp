/*
 * Checks which holds on a route photo count as overlapping, comparing the returned set of list
 * indexes with the expected ones. Positions are fractions of the photo and become pixels only
 * through the size passed in, while marker radii stay fixed in pixels. The helpers therefore take
 * pixels of a 1000 x 1000 photo and divide by 1000. An outlined hold is tested through its
 * vertices and centre, so the cases probe corners, edges and nesting as well as plain distances.
 */
#include "features/routes/domain/overlapping_holds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dorv::routes {
namespace {

// A marker at pixel (x, y) of a 1000 x 1000 photo.
RoutePoint marker(double x, double y, HoldMarkerSize size = HoldMarkerSize::small) {
  RoutePoint p;
  p.x = x / 1000;
  p.y = y / 1000;
  p.size = size;
  return p;
}

// An outlined hold: a square of side `side` pixels around pixel (x, y).
RoutePoint outlined(double x, double y, double side) {
  // The centre stays in x and y while the outline lists the corners as x, y pairs. For (500, 500)
  // with side 200, h is 0.1 and the corners run from 0.4 to 0.6.
  RoutePoint p = marker(x, y, HoldMarkerSize::medium);
  const double h = side / 2 / 1000, cx = x / 1000, cy = y / 1000;
  p.outline = QList<double>{cx - h, cy - h, cx + h, cy - h, cx + h, cy + h, cx - h, cy + h};
  return p;
}

// QSet keeps no order, so the indexes are sorted before they can be compared with a vector.
std::vector<int> sorted(const QSet<int>& set) {
  std::vector<int> out(set.begin(), set.end());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OverlappingHolds, MarkersOutlinesAndSizes) {
  const QSizeF photo(1000, 1000);
  RoutePoint fourNumbers = marker(500, 500, HoldMarkerSize::small);
  // Four numbers make only two points, too few for a polygon, so the hold falls back to its small
  // marker at (500, 500).
  fourNumbers.outline = QList<double>{0.3, 0.3, 0.7, 0.7};
  struct Case {
    const char* name;
    QList<RoutePoint> points;
    QSizeF size;
    std::vector<int> expected;
  };
  // Two markers overlap when their distance is below the sum of their radii: 7 is under 3.6 + 3.6
  // = 7.2, but 18 is not under 6 + 12. The marker at (402, 398) lies outside the square yet about
  // 2.8 px from its corner (400, 400), within 3.6. The one at (500, 603) reaches the edge at y =
  // 600, but its centre is outside and no vertex is near, so it does not count.
  const Case cases[] = {
      {"small markers 7 px apart (radii 3.6 + 3.6)", {marker(100, 100), marker(107, 100)}, photo, {0, 1}},
      {"small markers 7.5 px apart", {marker(100, 100), marker(107.5, 100)}, photo, {}},
      {"medium and large 17 px apart (6 + 12)",
       {marker(100, 100, HoldMarkerSize::medium), marker(117, 100, HoldMarkerSize::large)},
       photo,
       {0, 1}},
      {"medium and large 19 px apart",
       {marker(100, 100, HoldMarkerSize::medium), marker(119, 100, HoldMarkerSize::large)},
       photo,
       {}},
      {"medium and large exactly 18 px apart (strict)",
       {marker(100, 100, HoldMarkerSize::medium), marker(118, 100, HoldMarkerSize::large)},
       photo,
       {}},
      {"only the first and the third", {marker(100, 100), marker(300, 300), marker(105, 100)}, photo, {0, 2}},
      {"one hold", {marker(100, 100)}, photo, {}},
      {"laid out with width 0", {marker(100, 100), marker(100, 100)}, QSizeF(0, 1000), {}},
      {"laid out with height 0", {marker(100, 100), marker(100, 100)}, QSizeF(1000, 0), {}},
      {"a small marker inside a large outline", {outlined(500, 500, 200), marker(560, 540)}, photo, {0, 1}},
      {"a large marker inside a large outline",
       {marker(440, 460, HoldMarkerSize::large), outlined(500, 500, 200)},
       photo,
       {0, 1}},
      {"a marker near a vertex", {outlined(500, 500, 200), marker(402, 398)}, photo, {0, 1}},
      {"a marker crossing an edge between vertices", {outlined(500, 500, 200), marker(500, 603)}, photo, {}},
      {"an outline with 4 numbers counts as a marker", {fourNumbers, marker(506, 500)}, photo, {0, 1}},
      {"an outline with 4 numbers, far from the marker", {fourNumbers, marker(700, 700)}, photo, {}},
      {"outlines sharing a vertex region", {outlined(500, 500, 200), outlined(650, 650, 200)}, photo, {0, 1}},
      {"nested outlines (centre inside)", {outlined(500, 500, 300), outlined(500, 500, 40)}, photo, {0, 1}},
      {"outlines far apart", {outlined(200, 200, 100), outlined(700, 700, 100)}, photo, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(overlappingHolds(c.points, c.size)), c.expected) << c.name;
}

TEST(OverlappingHolds, MarkersKeepTheirPixelsWhileThePhotoScales) {
  // 7 px apart on a 1000 px wide photo, 14 px on a 2000 px one.
  const QList<RoutePoint> points{marker(100, 100), marker(107, 100)};
  EXPECT_EQ(overlappingHolds(points, QSizeF(1000, 1000)).size(), 2);
  // The fractions differ by 0.007, which is 14 px here, beyond the unchanged 7.2 px of both radii.
  EXPECT_TRUE(overlappingHolds(points, QSizeF(2000, 2000)).isEmpty());
}

TEST(OverlappingHolds, EdgesThatCrossWithoutAVertexInsideDoNotCount) {
  // A tall thin and a wide thin rectangle crossing like a plus sign, neither centre in the other.
  RoutePoint tall = marker(500, 150, HoldMarkerSize::small);
  // This one spans x 490 to 510 and y 100 to 500, the wide one x 300 to 900 and y 290 to 310. They
  // share the small square where they cross, but all eight corners and both centres lie outside
  // the other shape.
  tall.outline = QList<double>{0.49, 0.1, 0.51, 0.1, 0.51, 0.5, 0.49, 0.5};
  RoutePoint wide = marker(800, 300, HoldMarkerSize::small);
  wide.outline = QList<double>{0.3, 0.29, 0.9, 0.29, 0.9, 0.31, 0.3, 0.31};
  EXPECT_TRUE(overlappingHolds({tall, wide}, QSizeF(1000, 1000)).isEmpty());
  EXPECT_TRUE(detail::inPoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {5, 5}));
  EXPECT_FALSE(detail::inPoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {15, 5}));
}

}  // namespace
}  // namespace dorv::routes
