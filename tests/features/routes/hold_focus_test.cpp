/*
 * Checks the geometry that zooms a route photo onto its holds, in fractions of the photo until the
 * last steps. The holds give a bounding rectangle, which sets a box shape, is grown to match a
 * given box, and then places the whole image in pixels and sets its decode width. Most tests run a
 * table of named cases, while the image placement test chains two of the functions.
 */
#include "features/routes/domain/hold_focus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dorv::routes {
namespace {

RoutePoint at(double x, double y, int photo = 0) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  return p;
}

// Takes the right and bottom edges, not a width and height; the tolerance absorbs floating-point
// rounding.
void expectRect(const QRectF& r, double l, double t, double rr, double b, const std::string& name) {
  EXPECT_NEAR(r.left(), l, 1e-9) << name;
  EXPECT_NEAR(r.top(), t, 1e-9) << name;
  EXPECT_NEAR(r.right(), rr, 1e-9) << name;
  EXPECT_NEAR(r.bottom(), b, 1e-9) << name;
}

TEST(HoldFocusRect, BoundsOfTheHoldsGrownAndKeptInThePhoto) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  RoutePoint withOutline = at(0.5, 0.5);
  // Were the unpaired 0.1 read as an x, the left edge would move out from 0.22.
  withOutline.outline = QList<double>{0.3, 0.5, 0.7, 0.5, 0.5, 0.9, 0.1};  // odd tail ignored
  struct Case {
    const char* name;
    QList<RoutePoint> points;
    int photo;
    // Left, top, right, bottom; nullopt where the asked photo has no hold with finite coordinates.
    std::optional<std::array<double, 4>> expected;
  };
  // Each span grows by 1.4 about its centre, to at least 0.3 and at most 1, then shifts inside the
  // photo. Holds at x 0.2 and 0.6 span 0.4, giving 0.56, so 0.12 to 0.68; a hold at x 0.98 gives
  // 0.83 to 1.13, shifted to 0.7 to 1.
  const Case cases[] = {
      {"one hold in the middle", {at(0.5, 0.5)}, 0, {{0.35, 0.35, 0.65, 0.65}}},
      {"tall spread, limited to the photo's height", {at(0.2, 0.1), at(0.6, 0.9)}, 0, {{0.12, 0, 0.68, 1}}},
      {"two holds top left", {at(0.1, 0.2), at(0.3, 0.35)}, 0, {{0.05, 0.125, 0.35, 0.425}}},
      {"a corner, shifted inside", {at(0.98, 0.02)}, 0, {{0.7, 0, 1, 0.3}}},
      {"an outline widens the rectangle", {withOutline}, 0, {{0.22, 0.42, 0.78, 0.98}}},
      {"NaN point ignored", {at(nan, 0.5), at(0.5, 0.5)}, 0, {{0.35, 0.35, 0.65, 0.65}}},
      {"infinite point ignored", {at(0.5, inf), at(0.5, 0.5)}, 0, {{0.35, 0.35, 0.65, 0.65}}},
      {"only a NaN point", {at(0.4, nan)}, 0, std::nullopt},
      {"no points", {}, 0, std::nullopt},
      {"all holds on photo 1", {at(0.5, 0.5, 1)}, 0, std::nullopt},
      {"asking for photo 1", {at(0.2, 0.2, 0), at(0.5, 0.5, 1)}, 1, {{0.35, 0.35, 0.65, 0.65}}},
  };
  for (const Case& c : cases) {
    const auto r = holdFocusRect(c.points, c.photo);
    // Stops at a mismatch, so the next line may dereference both.
    ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.name;
    if (r) expectRect(*r, (*c.expected)[0], (*c.expected)[1], (*c.expected)[2], (*c.expected)[3], c.name);
  }
}

TEST(FocusBoxAspect, ShapeOfTheRegionOnThePhoto) {
  struct Case {
    const char* name;
    QRectF rect;
    double photoAspect;
    double expected;
  };
  // Width over height times the photo's aspect, kept within 0.8 to 1.8: 0.56 / 1 * 0.75 = 0.42
  // becomes 0.8.
  const Case cases[] = {
      {"square region on a 4:3 photo", QRectF(0.35, 0.35, 0.3, 0.3), 4.0 / 3, 4.0 / 3},
      {"tall region on a 3:4 photo, clamped", QRectF(0.12, 0, 0.56, 1), 0.75, 0.8},
      {"wide region, clamped", QRectF(0, 0.4, 1, 0.3), 2, 1.8},
      {"zero height gives the photo aspect", QRectF(0, 0.4, 1, 0), 1.5, 1.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(focusBoxAspect(c.rect, c.photoAspect), c.expected, 1e-9) << c.name;
}

TEST(FitFocusToBox, GrowsToTheBoxShape) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QRectF region(0.05, 0.125, 0.3, 0.3);
  struct Case {
    const char* name;
    QRectF rect;
    double photoAspect, boxAspect;
    std::array<double, 4> expected;
  };
  // Only one side grows. For the square box the height becomes 0.3 * 4/3 = 0.4 around 0.275; for
  // the wide one the width becomes 0.6 around 0.2, and -0.1 to 0.5 shifts to 0 to 0.6.
  const Case cases[] = {
      {"square box on a 4:3 photo", region, 4.0 / 3, 1, {0.05, 0.075, 0.35, 0.475}},
      {"wide box grows the width", region, 1, 2, {0, 0.125, 0.6, 0.425}},
      {"growth limited to the whole photo", QRectF(0, 0, 1, 0.5), 1, 0.25, {0, 0, 1, 1}},
      {"unusable photo aspect: unchanged", region, nan, 1, {0.05, 0.125, 0.35, 0.425}},
      {"zero box aspect: unchanged", region, 1, 0, {0.05, 0.125, 0.35, 0.425}},
  };
  for (const Case& c : cases)
    expectRect(fitFocusToBox(c.rect, c.photoAspect, c.boxAspect), c.expected[0], c.expected[1], c.expected[2],
               c.expected[3], c.name);
}

TEST(FocusedImageRect, TheRegionCoversTheBoxAroundItsCentre) {
  const QRectF fitted = fitFocusToBox(QRectF(0.05, 0.125, 0.3, 0.3), 4.0 / 3, 1);
  // The fitted region is 0.3 by 0.4, so the image is 56 / 0.3 wide and 56 / 0.4 = 140 high. Its
  // top is 28 - 0.275 * 140 = -10.5, which centres the region in the box.
  const QRectF r = focusedImageRect(QSizeF(56, 56), fitted, 4.0 / 3);
  EXPECT_NEAR(r.width(), 186.6667, 1e-3);
  EXPECT_NEAR(r.height(), 140, 1e-9);
  EXPECT_NEAR(r.left(), -9.3333, 1e-3);
  EXPECT_NEAR(r.top(), -10.5, 1e-9);
  // The region's corners land on (or beyond) the box's corners.
  EXPECT_LE(r.left() + fitted.left() * r.width(), 1e-9);
  EXPECT_GE(r.left() + fitted.right() * r.width(), 56 - 1e-9);
}

TEST(FocusedDecodeWidth, SharpWhenZoomedAndCapped) {
  struct Case {
    int cacheWidth;
    double fittedWidth;
    int expected;
  };
  // Cache width over fitted width, capped at 1100: 360 / 0.3 = 1200 is cut, 380 / 0.45 rounds to
  // 844, and a zero width gives the cap.
  const Case cases[] = {{360, 0.3, 1100}, {360, 0.5, 720}, {300, 1, 300}, {380, 0.45, 844}, {360, 0, 1100}};
  for (const Case& c : cases)
    EXPECT_EQ(focusedDecodeWidth(c.cacheWidth, c.fittedWidth), c.expected) << c.cacheWidth << " / " << c.fittedWidth;
}

}  // namespace
}  // namespace dorv::routes
