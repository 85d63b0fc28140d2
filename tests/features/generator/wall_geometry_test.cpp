// Photo rows and columns to metres on the unrolled wall and back: the lens, the camera solve, the
// linear fallback, and properties over generated templates.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

#include "features/generator/domain/wall_geometry.h"

namespace dorv::generator {
namespace {

// A profile of n sections needs n + 1 bounds, listed from the floor up. Photo rows grow downward,
// so the floor has the largest number. The default size is an upright photo with an aspect of 3000
// / 4000 = 0.75.
WallTemplate profile(QList<double> bounds, QList<WallSection> sections, int w = 3000, int h = 4000) {
  WallTemplate t;
  t.photoW = w;
  t.photoH = h;
  t.bounds = std::move(bounds);
  t.sections = std::move(sections);
  return t;
}

WallTemplate spray() { return profile({0.93, 0.07}, {WallSection{4.0, 30.0}}); }

WallTemplate threeSections() {
  return profile({0.95, 0.62, 0.33, 0.06}, {WallSection{1.5, 0}, WallSection{1.5, 20}, WallSection{1.2, 40}});
}

// Each case sets the two focal lengths and checks the 35 mm equivalent that comes out. A usable
// focal35 wins over focalMm, and 18 is the fallback when neither gives a usable value.
TEST(WallGeometry, ChoosesTheLens) {
  struct Case {
    const char* name;
    std::optional<double> focal35;
    std::optional<double> focalMm;
    double used;
  };
  // The conversion from focalMm depends on its size: 4.2 gives 19.74, a factor of 4.7, while 50
  // gives 75, a factor of 1.5. An implausibly small focal35 (7) is skipped, but one that is too
  // large (200) is still used, cut to 120.
  const Case cases[] = {
      {"nothing", {}, {}, 18},
      {"focal35 7 ignored", 7, {}, 18},
      {"phone lens", {}, 4.2, 19.74},
      {"camera lens", {}, 50, 75},
      {"focal35 200 clamped", 200, {}, 120},
      {"focal35 first", 26, 50, 26},
      {"focal35 7, then mm", 7, 4.2, 19.74},
      {"a tiny focal length", {}, 0.4, 18},
  };
  for (const Case& c : cases) {
    WallTemplate t = spray();
    t.focal35 = c.focal35;
    t.focalMm = c.focalMm;
    EXPECT_NEAR(WallGeometry(t).focal35(), c.used, 1e-9) << c.name;
  }
  WallTemplate noSize = spray();
  // A zero width would make the aspect useless, so the geometry falls back to 0.75.
  noSize.photoW = 0;
  EXPECT_EQ(WallGeometry(noSize).aspect(), 0.75);
  // Upright: the vertical field of view is the wider one.
  const WallGeometry upright(spray());
  EXPECT_GT(upright.tanHalfV(), upright.tanHalfH());
  const WallGeometry landscape(profile({0.93, 0.07}, {WallSection{4.0, 30.0}}, 4000, 3000));
  EXPECT_LT(landscape.tanHalfV(), landscape.tanHalfH());
  // Turning the photo swaps the two half angles, so the lens is tied to the shape of the frame and
  // not to its horizontal side.
  EXPECT_NEAR(landscape.tanHalfH(), upright.tanHalfV(), 1e-12);
}

TEST(WallGeometry, UnsolvedProfilesMapLinearlyBetweenTheBounds) {
  // This wall is only 0.25 m long in all, and the next one has its bounds in rising order; neither
  // yields a camera.
  const WallTemplate low = profile({0.9, 0.1}, {WallSection{0.25, 0}});
  const WallTemplate rising = profile({0.1, 0.9}, {WallSection{4.0, 10}});
  for (const WallTemplate& t : {low, rising}) {
    const WallGeometry g(t);
    EXPECT_FALSE(g.camSolved());
    EXPECT_FALSE(g._hit(0.5));
    // Without a camera one scale holds for both directions. The photo's width is its aspect times
    // its height, hence the factor between x and y.
    for (double y : {0.15, 0.4, 0.7}) EXPECT_NEAR(g.xScaleAt(y), g.dsDy(y) * g.aspect(), 1e-12) << y;
  }
  const WallGeometry g(low);
  // The row is 0.4 below the floor bound's 0.9 in value, out of a span of 0.8, so it lies halfway
  // along 0.25 m. Row 0.3 is 0.6 / 0.8 of the way, which gives 0.1875.
  EXPECT_NEAR(g.sAt(0.5), 0.125, 1e-12);
  EXPECT_NEAR(g.sAt(0.3), 0.1875, 1e-12);
  // The rate is 0.25 / 0.8 metres per photo height and is positive, although s falls as y grows.
  EXPECT_NEAR(g.dsDy(0.5), 0.3125, 1e-9);
}

TEST(WallGeometry, BoundsMapToTheSectionEndsSolvedOrNot) {
  const WallGeometry solved(threeSections());
  const WallGeometry spraySolved(spray());
  WallTemplate flat = threeSections();
  // The bounds stay as they were and only the lengths shrink, to 0.2 m in total, so this profile
  // takes the linear path.
  flat.sections = {WallSection{0.1, 0}, WallSection{0.05, 0}, WallSection{0.05, 0}};
  const WallGeometry unsolved(flat);
  EXPECT_TRUE(solved.camSolved());
  EXPECT_TRUE(spraySolved.camSolved());
  EXPECT_FALSE(unsolved.camSolved());
  for (const WallGeometry* g : {&solved, &spraySolved, &unsolved}) {
    for (qsizetype i = 0; i < g->bounds().size(); ++i) EXPECT_NEAR(g->sAt(g->bounds()[i]), g->cumS()[i], 1e-9) << i;
    // Beyond the floor and the top, s goes on along the first and the last section.
    const double floor = g->bounds().first();
    const double top = g->bounds().last();
    EXPECT_LT(g->sAt(floor + 0.01), 0);
    // Twice the distance past the end gives twice the offset, so the continuation is a straight
    // line even with a solved camera.
    EXPECT_NEAR(g->sAt(floor + 0.02), 2 * g->sAt(floor + 0.01), 1e-12);
    EXPECT_NEAR(g->sAt(top - 0.02) - g->cumS().last(), 2 * (g->sAt(top - 0.01) - g->cumS().last()), 1e-12);
    EXPECT_EQ(g->heightAt(floor + 0.01), 0);
    // Higher rows are further along the wall.
    for (double y = floor - 0.01; y > top; y -= 0.01) EXPECT_GT(g->sAt(y - 0.01), g->sAt(y)) << y;
  }
  // Angles are measured from the vertical, so a section adds its length times the cosine: 1.5 +
  // 1.41 + 0.92, about 3.83 m, though the wall is 4.2 m long.
  EXPECT_NEAR(solved.heightAt(0.06),
              1.5 + 1.5 * std::cos(20 * std::numbers::pi / 180) + 1.2 * std::cos(40 * std::numbers::pi / 180), 1e-9);
  EXPECT_NEAR(solved.totalHeight(), solved.heightAt(0.06), 1e-9);
}

// Templates of 1 to 3 sections, photos upright or not, with and without focal lengths.
QList<WallTemplate> generated(int count) {
  // The seed is fixed, so the random numbers repeat from run to run and a failure can be
  // reproduced.
  QRandomGenerator random(7);
  const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
  QList<WallTemplate> out;
  for (int i = 0; i < count; ++i) {
    const int n = 1 + int(random.bounded(3));
    QList<double> bounds{between(0.8, 0.97)};
    QList<WallSection> sections;
    for (int k = 0; k < n; ++k) {
      // Each step is at least 0.1 and at most 0.7 / n, so the bounds strictly fall and the last
      // one cannot go under 0.8 - 0.7 = 0.1.
      bounds.append(bounds.last() - between(0.1, 0.7 / n));
      sections.append(WallSection{between(0.4, 3), between(-20, 60)});
    }
    WallTemplate t = profile(bounds, sections, random.bounded(2) ? 3000 : 4000, random.bounded(2) ? 3000 : 4000);
    if (random.bounded(2)) t.focalMm = between(2, 60);
    t.reach = ReachCircle{between(0.1, 0.9), between(0.1, 0.9), between(0.02, 0.6)};
    out.append(t);
  }
  return out;
}

TEST(WallGeometry, PropertiesOverGeneratedTemplates) {
  QRandomGenerator random(11);
  int solved = 0;
  for (const WallTemplate& t : generated(60)) {
    const WallGeometry g(t);
    solved += g.camSolved() ? 1 : 0;
    for (int k = 0; k < 20; ++k) {
      const double x = 0.05 + 0.9 * random.generateDouble();
      // Rows run from 0.02 to 0.98, past both end bounds, so the round trip also covers the
      // continued first and last sections.
      const double y = 0.02 + 0.96 * random.generateDouble();
      // The order of the pair differs between the two calls: toMeters gives s first, toPhoto takes
      // x first.
      const auto [s, mx] = g.toMeters(x, y);
      const QPointF back = g.toPhoto(mx, s);
      EXPECT_NEAR(back.x(), x, 1e-6);
      EXPECT_NEAR(back.y(), y, 1e-6);
      const double reach = g.reachMeters(ReachCircle{x, y, 0.01 + random.generateDouble()});
      EXPECT_GE(reach, 0.6);
      EXPECT_LE(reach, 4.0);
      const double r = g.radiusForMeters(x, y);
      EXPECT_GE(r, 0.05);
      EXPECT_LE(r, 0.75);
    }
    EXPECT_GE(g.reachMeters(), 0.6);
    EXPECT_LE(g.reachMeters(), 4.0);
  }
  // The camera model is exercised, not only the linear fallback.
  EXPECT_GT(solved, 30);
}

// The expected values come from the same wall without the wide lens, scaled by hand.
TEST(WallGeometry, TheWideLensIsUndoneWithinAFewRounds) {
  WallTemplate t = threeSections();
  t.wideLens = true;
  const WallGeometry g(t);
  const auto [s0, x0] = g.toMeters(0.5, 0.5);
  const auto [s, x] = g.toMeters(0.9, 0.1);
  const WallGeometry plain(threeSections());
  const auto [ps, px] = plain.toMeters(0.9, 0.1);
  // Points shrink toward the centre, by a tenth in the corners: here (0.32 / 0.5) of that.
  const double k = 1 - 0.1 * 0.64;
  EXPECT_NEAR(x, px * k, 1e-9);
  // The shrinking is centred on the middle of the photo, so s is compared as an offset from the
  // middle row and not from the floor.
  EXPECT_NEAR(s - s0, (ps - plain.sAt(0.5)) * k, 1e-9);
  EXPECT_EQ(x0, 0);
  const QPointF back = g.toPhoto(x, s);
  // The way back is only approximate with this lens, hence 0.02 here against 1e-6 in the round
  // trips above.
  EXPECT_NEAR(back.x(), 0.9, 0.02);
  EXPECT_NEAR(back.y(), 0.1, 0.02);
}

}  // namespace
}  // namespace dorv::generator
