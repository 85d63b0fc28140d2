// The geometry of the option previews and when their painters ask to repaint.
#include <gtest/gtest.h>

#include <cmath>

#include "features/generator/presentation/widgets/option_previews.h"

namespace dorv::generator {
namespace {

// Checks the preview geometry as plain numbers, without drawing it, and then the rule by which
// painters and the widget decide on a repaint. The geometry tests pass a width, a height and
// option values to free functions and compare the returned dots, polygons and points, with y
// growing downwards. The last test asks a new painter about an older one, then counts the repaint
// requests of a BrushPreview whose values change.
TEST(OptionPreviewsTest, SpanDotsRunFromEndToEndWithinTheirClamp) {
  struct Case {
    double holdsPerSpan;
    int dots;
  } cases[] = {{20, 13}, {12, 13}, {0.3, 2}, {1, 2}, {3, 4}, {2.5, 3}};
  // The count follows the whole gaps after clamping to 1..12, plus one dot for the left end: 20 is
  // cut to 12 and gives 13 dots, 0.3 is raised to 1 and gives 2, and 2.5 has two whole gaps and
  // gives 3.
  for (const Case& c : cases) {
    const QList<double> xs = preview::spanDots(216, c.holdsPerSpan);
    ASSERT_EQ(xs.size(), c.dots) << c.holdsPerSpan;
    EXPECT_DOUBLE_EQ(xs.first(), 8) << c.holdsPerSpan;
  }
  EXPECT_NEAR(preview::spanDots(216, 3).last(), 208, 1e-9) << "a whole number ends on the right end";
  EXPECT_LT(preview::spanDots(216, 2.5).last(), 208 - 1) << "a fraction ends short of it";
}

TEST(OptionPreviewsTest, TheTrianglesHalfBaseFollowsTheAngleUntilTheWidthStopsIt) {
  // The triangle is 72 high, from y 12 to y 84, so half of a 90 degree apex gives tan(45°) * 72 =
  // 72. At 120 wide the limit 120 / 2 - 8 = 52 is smaller and wins.
  EXPECT_NEAR(preview::triangleHalfBase(400, 90, 90), 72, 1e-9);
  EXPECT_NEAR(preview::triangleHalfBase(120, 90, 90), 52, 1e-9) << "W / 2 - 8 below 160 wide";
  EXPECT_NEAR(preview::triangleHalfBase(400, 90, 40), std::tan(20 * M_PI / 180) * 72, 1e-9);
  const QPolygonF t = preview::triangle(400, 90, 90);
  EXPECT_EQ(t.at(0), QPointF(200, 12));
  EXPECT_EQ(t.at(1), QPointF(128, 84));
  EXPECT_EQ(t.at(2), QPointF(272, 84));
}

TEST(OptionPreviewsTest, TheBandReachesTheDashedLinesWhereItsWidthAllows) {
  const double w = 300;
  const double h = 120;
  // Half the width of a full band; the outlines below are measured from the centre line as a share
  // of it.
  const double half = preview::brushHalf(w);
  ASSERT_DOUBLE_EQ(half, 120);
  const double cx = w / 2;
  auto leftAt = [](const QPolygonF& outline, int i) { return outline.at(i).x(); };

  const QPolygonF full = preview::brushOutline(w, h, 0.8, 0);
  // Two sides of 31 samples each: indices 0 to 30 are the left side, 31 to 61 the right one.
  ASSERT_EQ(full.size(), 62);
  for (int i = 0; i <= 30; ++i) EXPECT_NEAR(leftAt(full, i), cx - half, 1e-9) << i;
  const QPolygonF narrow = preview::brushOutline(w, h, 0.08, 0);
  // A width of 0.8 fills the band, so 0.08 reaches a tenth of the half width: 12 of 120, at x 138.
  for (int i = 0; i <= 30; ++i) EXPECT_NEAR(leftAt(narrow, i), cx - 0.1 * half, 1e-9) << i;

  // 0.4 with a bulge of 0.8 is full where sin(pi s) >= 1/2: from a sixth to five sixths.
  const QPolygonF bulged = preview::brushOutline(w, h, 0.4, 0.8);
  for (int i = 0; i <= 30; ++i) {
    const double s = i / 30.0;
    // Samples 5 and 25 fall on the two borders, where rounding could tip them to either side, so
    // the tolerance leaves them out of both branches.
    if (s < 1.0 / 6 - 1e-9 || s > 5.0 / 6 + 1e-9) {
      EXPECT_GT(leftAt(bulged, i), cx - half + 1e-6) << i;
    } else if (s > 1.0 / 6 + 1e-9 && s < 5.0 / 6 - 1e-9) {
      EXPECT_NEAR(leftAt(bulged, i), cx - half, 1e-9) << i;
    }
  }
  // The outline goes up the left side and down the right one; the band runs from 8 to H - 8.
  EXPECT_DOUBLE_EQ(bulged.at(0).y(), h - 8);
  EXPECT_DOUBLE_EQ(bulged.at(30).y(), 8);
  EXPECT_DOUBLE_EQ(bulged.at(31).y(), 8);
  EXPECT_GT(bulged.at(31).x(), cx);
  EXPECT_EQ(preview::brushDashStarts(h).size(), 13);
}

TEST(OptionPreviewsTest, AShapeLooksTheSameEveryTimeAndFitsItsFrame) {
  const double w = 300;
  const double h = 120;
  const QRectF frame = preview::shapeFrame(w, h);
  // Here the height decides: 0.9 * 104 = 93.6 is less than 284.
  EXPECT_DOUBLE_EQ(frame.width(), std::min(w - 16, 0.9 * (h - 16)));
  EXPECT_DOUBLE_EQ(frame.top(), 8);
  EXPECT_DOUBLE_EQ(frame.bottom(), h - 8);
  for (RouteShape shape : {RouteShape::direct, RouteShape::diagonalLeft, RouteShape::diagonalRight, RouteShape::arc,
                           RouteShape::reverseArc, RouteShape::zigzag, RouteShape::random}) {
    const QList<QPointF> points = preview::shapePoints(w, h, shape);
    ASSERT_GE(points.size(), 2) << nameOf(shape).toStdString();
    // The list includes the random shape, so its draws have to be the same on each call; otherwise
    // the preview would change with each repaint.
    EXPECT_EQ(points, preview::shapePoints(w, h, shape)) << nameOf(shape).toStdString();
    EXPECT_NEAR(points.first().y(), frame.bottom() - 6, 1e-9) << "the start 6 inside the bottom";
    EXPECT_NEAR(points.last().y(), frame.top() + 6, 1e-9) << "the top 6 inside the top";
  }
  EXPECT_NE(preview::shapePoints(w, h, RouteShape::diagonalLeft),
            preview::shapePoints(w, h, RouteShape::diagonalRight));
  // A diagonal to the left starts on the right.
  const QList<QPointF> left = preview::shapePoints(w, h, RouteShape::diagonalLeft);
  EXPECT_GT(left.first().x(), left.last().x());
}

TEST(OptionPreviewsTest, PaintersRepaintOnlyForWhatTheyShow) {
  const QColor accent = QColor::fromRgba(kPreviewAccent);
  const BrushPainter brush{0.3, 0.1, accent, Qt::gray};
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the initialiser would split the macro's argument.
  EXPECT_FALSE((BrushPainter{0.3, 0.1, accent, Qt::black}.shouldRepaint(brush))) << "theme colours are not compared";
  EXPECT_TRUE((BrushPainter{0.31, 0.1, accent, Qt::gray}.shouldRepaint(brush)));
  EXPECT_TRUE((BrushPainter{0.3, 0.2, accent, Qt::gray}.shouldRepaint(brush)));
  EXPECT_TRUE((BrushPainter{0.3, 0.1, Qt::red, Qt::gray}.shouldRepaint(brush)));

  // The triangle compares its angle and not its colour, unlike the brush and span painters, where
  // a new accent does ask for a repaint.
  EXPECT_FALSE((TrianglePainter{40, Qt::red}.shouldRepaint(TrianglePainter{40, accent})));
  EXPECT_TRUE((TrianglePainter{41, accent}.shouldRepaint(TrianglePainter{40, accent})));

  const SpanPainter span{3.5, accent, Qt::gray};
  EXPECT_FALSE((SpanPainter{3.5, accent, Qt::black}.shouldRepaint(span)));
  EXPECT_TRUE((SpanPainter{3.6, accent, Qt::gray}.shouldRepaint(span)));
  EXPECT_TRUE((SpanPainter{3.5, Qt::red, Qt::gray}.shouldRepaint(span)));

  const ShapePainter shape{RouteShape::arc, accent, Qt::gray};
  EXPECT_FALSE((ShapePainter{RouteShape::arc, accent, Qt::black}.shouldRepaint(shape)));
  EXPECT_TRUE((ShapePainter{RouteShape::zigzag, accent, Qt::gray}.shouldRepaint(shape)));

  BrushPreview view;
  view.setValues(0.3, 0.1);
  // Taken after the first setValues, so the test does not depend on how many requests the
  // construction and the first values made.
  const int asked = view.repaintRequests();
  view.setValues(0.3, 0.1);
  EXPECT_EQ(view.repaintRequests(), asked) << "the same values do not repaint";
  view.setValues(0.4, 0.1);
  EXPECT_EQ(view.repaintRequests(), asked + 1);
}

}  // namespace
}  // namespace dorv::generator
