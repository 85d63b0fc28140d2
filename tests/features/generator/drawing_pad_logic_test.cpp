// The geometry of drawing a custom path and the flick detector, as tables: the photo rectangle in
// a wide and a tall box, the stroke in metres thinned to 3 cm, the zone probes (along an axis
// forgiving, diagonally not), a template without a start zone, the corridor of a short stroke, and
// the flicks that change the route and those that do not.
#include <gtest/gtest.h>

#include <cmath>

#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/screens/drawing_pad.h"
#include "features/generator/presentation/screens/swipe_detector.h"
#include "tests/features/generator/screen_templates.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;

TEST(DrawingFit, WideAndTallBoxes) {
  struct Case {
    QSizeF box;
    double aspect;
    double margin;
    QRectF expected;
  } cases[] = {
      {{1000, 400}, 0.75, 8, {QPointF(356, 8), QSizeF(288, 384)}},  // wide: the height decides
      {{300, 1000}, 0.75, 8, {QPointF(8, 310.6666666666667), QSizeF(284, 378.6666666666667)}},  // tall: the width
      {{400, 400}, 1, 0, {QPointF(0, 0), QSizeF(400, 400)}},
      {{10, 10}, 0.5, 8, {QPointF(4.75, 4.5), QSizeF(0.5, 1)}},  // smaller than the margins: 1 at least
  };
  for (const Case& c : cases) {
    const QRectF r = fitRect(c.box, c.aspect, c.margin);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-6) << c.box.width() << "x" << c.box.height();
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-6) << c.box.width() << "x" << c.box.height();
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-6) << c.box.width() << "x" << c.box.height();
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-6) << c.box.width() << "x" << c.box.height();
  }
  EXPECT_EQ(normOf(QPointF(-20, 150), QSizeF(200, 100)), QPointF(-0.1, 1.5)) << "not clamped";
}

TEST(DrawingMeters, ThinsToThreeCentimetresKeepingTheFirstAndClamps) {
  const WallTemplate tpl = test::readyScreenTemplate("ada");
  const WallGeometry geometry(tpl);
  // Samples a tenth of a millimetre of photo apart climb the wall: most are dropped.
  QList<QPointF> samples;
  for (int i = 0; i <= 400; ++i) samples.append(QPointF(0.5, 0.8 - i * 0.0015));
  const QList<QPointF> kept = drawnMeters(geometry, samples);
  ASSERT_GE(kept.size(), 2);
  EXPECT_LT(kept.size(), samples.size() / 3);
  const auto [s0, x0] = geometry.toMeters(0.5, 0.8);
  EXPECT_NEAR(kept.first().x(), x0, 1e-9);
  EXPECT_NEAR(kept.first().y(), s0, 1e-9) << "the first sample is always kept";
  for (int i = 1; i < kept.size(); ++i) {
    const QPointF d = kept[i] - kept[i - 1];
    EXPECT_GE(d.x() * d.x() + d.y() * d.y(), 9e-4 - 1e-12) << i;
  }
  // A sample outside the photo counts at its edge.
  const QList<QPointF> outside = drawnMeters(geometry, {QPointF(-0.3, 1.4)});
  const auto [se, xe] = geometry.toMeters(0, 1);
  ASSERT_EQ(outside.size(), 1);
  EXPECT_NEAR(outside[0].x(), xe, 1e-9);
  EXPECT_NEAR(outside[0].y(), se, 1e-9);
}

TEST(DrawingProbes, AxisNeighboursCountDiagonalsMayNot) {
  WallTemplate lines = test::readyScreenTemplate("ada");  // start band 0.55..0.8, tops above 0.2
  WallTemplate area = lines;
  area.startArea = Polygon{0.4, 0.6, 0.6, 0.6, 0.6, 0.8, 0.4, 0.8};
  WallTemplate none = lines;
  none.startLo.reset();
  none.startHi.reset();
  struct Case {
    const char* what;
    const WallTemplate* tpl;
    QPointF p;
    bool start;
    bool top;
  } cases[] = {
      {"inside the band", &lines, {0.5, 0.7}, true, false},
      {"0.025 below the band", &lines, {0.5, 0.825}, true, false},
      {"0.04 below the band", &lines, {0.5, 0.84}, false, false},
      {"0.02 right of the area", &area, {0.62, 0.7}, true, false},
      {"diagonally off the area's corner", &area, {0.62, 0.82}, false, false},
      {"anywhere without a start zone", &none, {0.05, 0.05}, true, true},
      {"0.02 under the top line", &lines, {0.5, 0.22}, false, true},
      {"0.04 under the top line", &lines, {0.5, 0.24}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inStartProbe(*c.tpl, c.p), c.start) << c.what;
    EXPECT_EQ(inTopProbe(*c.tpl, c.p), c.top) << c.what;
  }
  EXPECT_FALSE(hasStartZone(none));
  EXPECT_TRUE(hasStartZone(area));
}

TEST(DrawingStroke, AcceptedOnlyFromStartToTopWithThreeSamples) {
  const WallTemplate tpl = test::readyScreenTemplate("ada");
  const WallGeometry geometry(tpl);
  const PreparedWall wall = PreparedWall::from(tpl);
  GeneratorOptions options;
  struct Case {
    const char* what;
    QList<QPointF> drawn;
    bool accepted;
  } cases[] = {
      {"a click", {{0.5, 0.7}}, false},
      {"two samples", {{0.5, 0.7}, {0.5, 0.1}}, false},
      {"start to top", {{0.5, 0.7}, {0.5, 0.4}, {0.5, 0.1}}, true},
      {"starts too low", {{0.5, 0.9}, {0.5, 0.4}, {0.5, 0.1}}, false},
      {"ends under the tops", {{0.5, 0.7}, {0.5, 0.5}, {0.5, 0.3}}, false},
  };
  for (const Case& c : cases) {
    const auto stroke = acceptedStroke(tpl, geometry, c.drawn);
    EXPECT_EQ(stroke.has_value(), c.accepted) << c.what;
    if (stroke) {
      EXPECT_EQ(*stroke, drawnMeters(geometry, c.drawn)) << c.what;
    }
  }
  // The corridor: none under 2 samples or within 3 cm of the first; else along the stroke.
  EXPECT_FALSE(drawnBand(geometry, wall, options, {{0.5, 0.7}}));
  EXPECT_FALSE(drawnBand(geometry, wall, options, {{0.5, 0.7}, {0.5, 0.7001}, {0.5001, 0.7}}));
  const auto band = drawnBand(geometry, wall, options, {{0.5, 0.7}, {0.5, 0.4}, {0.5, 0.1}});
  ASSERT_TRUE(band);
  EXPECT_GE(band->line.size(), 2);
  EXPECT_NEAR(band->line.first().y(), 0.7, 0.01);
}

TEST(SwipeDetection, DistanceTimeRatioPinchesZoomAndTheFirstRoute) {
  using Swipe = SwipeDetector::Swipe;
  struct Case {
    const char* what;
    QPointF drag;
    std::chrono::milliseconds duration;
    bool zoomed;
    int index;
    Swipe expected;
  } cases[] = {
      {"47 px to the left", {-47, 0}, 100ms, false, 1, Swipe::none},
      {"48 px to the left", {-48, 0}, 100ms, false, 1, Swipe::next},
      {"48 px in 699 ms", {-48, 0}, 699ms, false, 1, Swipe::next},
      {"48 px in 700 ms", {-48, 0}, 700ms, false, 1, Swipe::none},
      {"48 px with 21.8 px up", {-48, -21.8}, 100ms, false, 1, Swipe::next},
      {"48 px with 22 px up", {-48, -22}, 100ms, false, 1, Swipe::none},
      {"to the right", {60, 5}, 100ms, false, 2, Swipe::previous},
      {"to the right on the first route", {60, 5}, 100ms, false, 0, Swipe::none},
      {"to the left on the first route", {-60, 5}, 100ms, false, 0, Swipe::next},
      {"zoomed in", {-120, 0}, 100ms, true, 1, Swipe::none},
  };
  for (const Case& c : cases) {
    SwipeDetector d;
    d.down(0, {200, 300}, 1000ms);
    d.move(0, QPointF(200, 300) + c.drag / 2);
    d.move(0, QPointF(200, 300) + c.drag);
    EXPECT_EQ(d.up(0, 1000ms + c.duration, c.zoomed, c.index), c.expected) << c.what;
  }

  // A pinch is no flick, whichever finger lifts first; the next single flick counts again.
  for (int firstUp : {1, 2}) {
    SwipeDetector d;
    d.down(1, {200, 300}, 0ms);
    d.down(2, {300, 300}, 10ms);
    d.move(1, {100, 300});
    EXPECT_EQ(d.up(firstUp, 100ms, false, 1), Swipe::none) << firstUp;
    d.move(3 - firstUp, {50, 300});
    EXPECT_EQ(d.up(3 - firstUp, 120ms, false, 1), Swipe::none) << firstUp;
    d.down(1, {200, 300}, 200ms);
    d.move(1, {100, 300});
    EXPECT_EQ(d.up(1, 300ms, false, 1), Swipe::next) << "after the pinch " << firstUp;
  }
  // A cancelled pointer ends the gesture.
  SwipeDetector d;
  d.down(1, {200, 300}, 0ms);
  d.move(1, {100, 300});
  d.cancel(1);
  EXPECT_EQ(d.up(1, 50ms, false, 1), Swipe::none);
}

}  // namespace
}  // namespace dorv::generator
