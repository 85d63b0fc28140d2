#include "features/holddetect/domain/hold_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dorv::holddetect {
namespace {

QList<double> square(double x0, double y0, double side, bool clockwise) {
  if (clockwise) return {x0, y0, x0 + side, y0, x0 + side, y0 + side, x0, y0 + side};
  return {x0, y0, x0, y0 + side, x0 + side, y0 + side, x0 + side, y0};
}

// n points on an ellipse around (cx, cy).
QList<double> loop(int n, double cx = 0.5, double cy = 0.5, double rx = 0.2, double ry = 0.15) {
  QList<double> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out << cx + rx * std::cos(a) << cy + ry * std::sin(a);
  }
  return out;
}

TEST(PolygonContains, CrossingsAndDegenerateOutlines) {
  // A diamond whose left and right vertices lie at y = 0.5.
  const QList<double> diamond{0.5, 0.2, 0.8, 0.5, 0.5, 0.8, 0.2, 0.5};
  // A triangle whose apex touches y = 0.2 from below only.
  const QList<double> triangle{0.5, 0.2, 0.8, 0.8, 0.2, 0.8};
  struct Case {
    const char* name;
    QList<double> outline;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {"two points", {0.1, 0.1, 0.9, 0.9}, 0.5, 0.5, false},
      {"empty", {}, 0.5, 0.5, false},
      {"centre of a square", square(0.25, 0.25, 0.5, true), 0.5, 0.5, true},
      {"outside a square", square(0.25, 0.25, 0.5, true), 0.9, 0.5, false},
      {"trailing odd number ignored", square(0.25, 0.25, 0.5, true) << 0.99, 0.5, 0.5, true},
      {"at a vertex's height, inside", diamond, 0.5, 0.5, true},
      {"at a vertex's height, left of the outline", diamond, 0.1, 0.5, false},
      {"at a vertex's height, right of the outline", diamond, 0.9, 0.5, false},
      {"only touching the apex's height", triangle, 0.3, 0.2, false},
      {"through the apex", triangle, 0.5, 0.5, true},
      {"on a horizontal edge's height", square(0.25, 0.25, 0.5, false), 0.5, 0.25, true},
  };
  for (const Case& c : cases) EXPECT_EQ(polygonContains(c.outline, c.x, c.y), c.inside) << c.name;
}

TEST(PolygonArea, BothWindingsAndDegenerateOutlines) {
  struct Case {
    const char* name;
    QList<double> outline;
    double area;
  };
  const Case cases[] = {
      {"clockwise square of 0.5", square(0.1, 0.1, 0.5, true), 0.25},
      {"counter-clockwise square of 0.5", square(0.1, 0.1, 0.5, false), 0.25},
      {"empty", {}, 0},
      {"one point", {0.3, 0.3}, 0},
      {"two points", {0.3, 0.3, 0.6, 0.6}, 0},
      {"right triangle", {0, 0, 1, 0, 0, 1}, 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(polygonArea(c.outline), c.area, 1e-12) << c.name;
}

TEST(CompactOutline, KeepsAtMost24EvenlySpacedRoundedPoints) {
  // Point i at (i / 1000 + 0.0004, 0.5): its index survives rounding to 3 decimals.
  auto numbered = [](int n) {
    QList<double> out;
    for (int i = 0; i < n; ++i) out << i / 1000.0 + 0.0004 << 0.5;
    return out;
  };
  auto indices = [](const QList<double>& compact) {
    std::vector<int> out;
    for (qsizetype i = 0; i < compact.size(); i += 2) out.push_back(int(std::lround(compact[i] * 1000)));
    return out;
  };
  std::vector<int> first24(24);
  for (int i = 0; i < 24; ++i) first24[size_t(i)] = i;
  struct Case {
    int n;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {25, first24},
      // The running sum of 100 / 24, rounded down (its twelfth step falls just short of 50).
      {100, {0, 4, 8, 12, 16, 20, 25, 29, 33, 37, 41, 45, 49, 54, 58, 62, 66, 70, 75, 79, 83, 87, 91, 95}},
  };
  for (const Case& c : cases) {
    const QList<double> compact = compactOutline(numbered(c.n));
    EXPECT_EQ(indices(compact), c.positions) << c.n << " points";
    for (double v : compact) EXPECT_DOUBLE_EQ(v, std::round(v * 1000) / 1000) << c.n << " points: 3 decimals";
  }
  EXPECT_EQ(compactOutline({0.12345, 0.98765, 0.5, 0.5, 0.1, 0.9}), (QList<double>{0.123, 0.988, 0.5, 0.5, 0.1, 0.9}));
}

TEST(CloseAndSmooth, RefusesSmallDrawingsAndCountsTheResult) {
  QList<double> identical;
  for (int i = 0; i < 8; ++i) identical << 0.4 << 0.4;
  QList<double> straight;
  for (int i = 0; i < 20; ++i) straight << 0.1 + i * 0.02 << 0.3;
  struct Case {
    const char* name;
    QList<double> points;
    int count;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"7 points", loop(7), 40, std::nullopt},
      {"8 identical points", identical, 40, std::nullopt},
      {"a straight stroke", straight, 40, std::nullopt},
      {"a tiny loop (area below 2e-5)", loop(40, 0.5, 0.5, 0.002, 0.002), 40, std::nullopt},
      {"100-point loop", loop(100), 40, 40},
      {"30-point loop", loop(30), 40, 15},
      {"12-point loop", loop(12), 40, 10},
      {"count 5", loop(60), 5, 5},
      {"24 of a template outline", loop(100), 24, 24},
  };
  for (const Case& c : cases) {
    const auto out = closeAndSmooth(c.points, c.count);
    ASSERT_EQ(out.has_value(), c.expected.has_value()) << c.name;
    if (!out) continue;
    EXPECT_EQ(out->size(), 2 * *c.expected) << c.name;
    for (double v : *out) EXPECT_TRUE(v >= 0 && v <= 1) << c.name << ": clamped to the photo";
  }
}

TEST(CloseAndSmooth, KeepsTheShapeAndClampsToThePhoto) {
  const auto out = closeAndSmooth(loop(100), 40);
  ASSERT_TRUE(out);
  // The smoothed ellipse keeps (nearly) its area and its centre.
  EXPECT_NEAR(polygonArea(*out), std::numbers::pi * 0.2 * 0.15, 0.01);
  EXPECT_TRUE(polygonContains(*out, 0.5, 0.5));
  // Points are spaced evenly along the perimeter.
  std::vector<double> gaps;
  for (qsizetype i = 0; i < out->size(); i += 2) {
    const qsizetype j = (i + 2) % out->size();
    gaps.push_back(std::hypot((*out)[j] - (*out)[i], (*out)[j + 1] - (*out)[i + 1]));
  }
  const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
  EXPECT_LT(*hi - *lo, 0.2 * *hi);
  // A loop drawn past the photo's edge is clamped into it.
  const auto edge = closeAndSmooth(loop(60, 0.05, 0.5, 0.2, 0.2), 40);
  ASSERT_TRUE(edge);
  for (double v : *edge) EXPECT_TRUE(v >= 0 && v <= 1);
}

// A 28 x 28 mask with the given cells set to 1 (row, column).
std::vector<float> maskWith(const std::vector<std::pair<int, int>>& cells) {
  std::vector<float> m(28 * 28, 0.0f);
  for (auto [r, c] : cells) m[size_t(r * 28 + c)] = 1.0f;
  return m;
}

std::vector<std::pair<int, int>> block(int r0, int c0, int rows, int cols) {
  std::vector<std::pair<int, int>> out;
  for (int r = r0; r < r0 + rows; ++r)
    for (int c = c0; c < c0 + cols; ++c) out.emplace_back(r, c);
  return out;
}

TEST(MaskOutline, TheLargestComponentOrNothing) {
  // A box of 28 x 28 pixels samples the mask cell for cell.
  const std::vector<float> three = maskWith({{5, 5}, {5, 6}, {6, 5}});
  EXPECT_FALSE(maskOutline(three, 0, 28, 28)) << "3 sampled cells";
  EXPECT_FALSE(maskOutline(maskWith({}), 0, 28, 28)) << "empty mask";

  std::vector<std::pair<int, int>> blobs = block(2, 2, 4, 4);          // small, found first
  const std::vector<std::pair<int, int>> big = block(12, 10, 12, 14);  // large, found later
  blobs.insert(blobs.end(), big.begin(), big.end());
  const auto out = maskOutline(maskWith(blobs), 0, 28, 28);
  ASSERT_TRUE(out);
  EXPECT_GE(out->size() / 2, 10);
  EXPECT_LE(out->size() / 2, 56);
  double minX = 1, maxX = 0, minY = 1, maxY = 0;
  for (qsizetype i = 0; i < out->size(); i += 2) {
    minX = std::min(minX, (*out)[i]);
    maxX = std::max(maxX, (*out)[i]);
    minY = std::min(minY, (*out)[i + 1]);
    maxY = std::max(maxY, (*out)[i + 1]);
  }
  // The large blob spans columns 10..23 and rows 12..23 of 28; the small one is left out.
  EXPECT_GT(minX, 8.0 / 28);
  EXPECT_LT(maxX, 26.0 / 28);
  EXPECT_GT(minY, 10.0 / 28);
  EXPECT_NEAR((minX + maxX) / 2, 17.0 / 28, 0.05);
  EXPECT_NEAR((minY + maxY) / 2, 18.0 / 28, 0.05);
  EXPECT_FALSE(polygonContains(*out, 4.0 / 28, 4.0 / 28));
  EXPECT_TRUE(polygonContains(*out, 17.0 / 28, 18.0 / 28));

  // A mask that does not fit after the offset gives nothing rather than reading past the end.
  EXPECT_FALSE(maskOutline(maskWith(big), 10, 28, 28));
  // The second detection's mask is read at its offset.
  std::vector<float> two = maskWith({});
  const std::vector<float> second = maskWith(big);
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_TRUE(maskOutline(two, 28 * 28, 28, 28));
}

TEST(MaskOutline, SamplingGridFollowsTheBoxWithinItsLimits) {
  // A full mask outlines the whole box whatever its size; the grid limits only change the sampling.
  const std::vector<float> full(28 * 28, 1.0f);
  for (const double width : {4.0, 8.0, 60.0, 300.0}) {
    const auto out = maskOutline(full, 0, width, 40);
    ASSERT_TRUE(out) << width;
    double minX = 1, maxX = 0;
    for (qsizetype i = 0; i < out->size(); i += 2) {
      minX = std::min(minX, (*out)[i]);
      maxX = std::max(maxX, (*out)[i]);
    }
    const int cols = std::clamp(int(std::lround(width)), 8, 96);
    // The traced ring runs through the centres of the edge cells, pushed out by 0.8 cell.
    EXPECT_LT(minX, 1.0 / cols) << width;
    EXPECT_GT(maxX, 1.0 - 1.0 / cols) << width;
    EXPECT_GT(minX, -1.5 / cols) << width;
  }
}

TEST(TraceBoundary, WalksTheOutlineOfAComponent) {
  // A 2 x 2 block in a 4 x 4 grid (cells 5, 6, 9, 10).
  std::vector<int> labels(16, 0);
  for (int i : {5, 6, 9, 10}) labels[size_t(i)] = 1;
  const std::vector<QPoint> ring = traceBoundary(labels, 1, 4, 4, 5);
  EXPECT_EQ(ring, (std::vector<QPoint>{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
  // A single cell has no neighbour to go to.
  std::vector<int> single(16, 0);
  single[5] = 2;
  EXPECT_EQ(traceBoundary(single, 2, 4, 4, 5).size(), 1u);
}

TEST(SmoothRing, PointCountStaysWithin10And56) {
  auto rectangleRing = [](int w, int h) {
    std::vector<QPointF> ring;
    for (int x = 1; x <= w; ++x) ring.emplace_back(x, 1);
    for (int y = 2; y <= h; ++y) ring.emplace_back(w, y);
    for (int x = w - 1; x >= 1; --x) ring.emplace_back(x, h);
    for (int y = h - 1; y >= 2; --y) ring.emplace_back(1, y);
    return ring;
  };
  struct Case {
    int w, h;
    int minPoints, maxPoints;
  };
  const Case cases[] = {{2, 2, 10, 10}, {6, 5, 10, 10}, {40, 30, 40, 56}, {96, 96, 56, 56}};
  for (const Case& c : cases) {
    const std::vector<QPointF> ring = rectangleRing(c.w, c.h);
    const QList<double> out = smoothRing(ring, c.w + 2, c.h + 2, (1 + c.w) / 2.0, (1 + c.h) / 2.0);
    EXPECT_GE(out.size() / 2, c.minPoints) << c.w << "x" << c.h;
    EXPECT_LE(out.size() / 2, c.maxPoints) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace dorv::holddetect
