/*
 * Checks the chart code in two stages: layout functions that turn counts and a size into
 * rectangles and points, and paint functions that draw such a layout. The geometry tests compare
 * with numbers worked out from the given sizes. The paint tests lay out first, draw the result on
 * a white image and then read single pixels, so their sample points depend on the layout numbers.
 */
#include "platform/ui/charts.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

TEST(ColumnChartGeometry, BarHeightsScaleToTheLargestCountWithinTheirBounds) {
  const ColumnChartMetrics m;
  // The largest count gets the full 110 and the others scale to it, so 1 of 2 gives 55. 1 of 40
  // would be 2.75 but is expected as 3. A count of zero or a maximum of zero gives the floor of 2.
  struct Case {
    int count, maxCount;
    double height;
  } cases[] = {{2, 2, 110}, {1, 2, 55}, {0, 2, 2}, {1, 40, 3}, {40, 40, 110}, {3, 0, 2}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(columnBarHeight(c.count, c.maxCount, m), c.height) << c.count;
}

TEST(ColumnChartGeometry, ColumnsShareTheWidthAndStandOnOneBaseLine) {
  const ColumnChartMetrics m;
  const QList<double> heights{2, 2, 2, 110, 2, 2, 55};
  const QList<ColumnSlot> cells = columnChartLayout(QRectF(0, 0, 350, 150), heights, m);
  ASSERT_EQ(cells.size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(cells[i].bar.bottom(), 150 - 18 - 4) << i;  // caption takes 150 - 18 - 110 - 4
    // Seven columns in 350 get 50 each, less 1.5 on either side, which leaves 47 for the bar.
    EXPECT_DOUBLE_EQ(cells[i].bar.left(), i * 50 + 1.5);
    EXPECT_DOUBLE_EQ(cells[i].bar.width(), 47);
    EXPECT_DOUBLE_EQ(cells[i].bar.height(), heights[i]);
    EXPECT_DOUBLE_EQ(cells[i].value.bottom(), cells[i].bar.top());
    EXPECT_DOUBLE_EQ(cells[i].value.height(), 18);
    EXPECT_DOUBLE_EQ(cells[i].caption.top(), cells[i].bar.bottom() + 4);
    EXPECT_DOUBLE_EQ(cells[i].caption.bottom(), 150);
  }
  EXPECT_DOUBLE_EQ(cells[3].value.top(), 0);  // the tallest bar's value reaches the top
  EXPECT_TRUE(columnChartLayout(QRectF(0, 0, 100, 150), {}, m).isEmpty());
}

TEST(ColumnChartPaint, BarsAreFilledInTheirColour) {
  QImage image(200, 150, QImage::Format_ARGB32);
  image.fill(Qt::white);
  const ColumnChartMetrics m;
  const QList<ColumnSlot> cells = columnChartLayout(QRectF(0, 0, 200, 150), {110, 2}, m);
  QPainter p(&image);
  paintColumnChart(
      p, cells,
      {{"2", "6A", QColor(0x17, 0x69, 0xCC), Qt::black, QFont()}, {"", "6B", QColor(Qt::gray), Qt::gray, QFont()}},
      {Qt::blue, QFont()});
  p.end();
  // The columns are 100 wide, so x 50 and 150 are their middles. At y 60 the bar of height 110
  // covers the point, while the one of height 2 starts only at y 126.
  EXPECT_EQ(image.pixelColor(50, 60), QColor(0x17, 0x69, 0xCC));
  EXPECT_EQ(image.pixelColor(150, 60), QColor(Qt::white));
}

TEST(RadarGeometry, AxesStartUpAndTurnClockwiseByEqualAngles) {
  const RadarGeometry g = radarLayout(QSizeF(300, 220), {1, 1, 1, 1, 1, 1});
  EXPECT_DOUBLE_EQ(g.radius, 80);
  ASSERT_EQ(g.spokeEnds.size(), 6);
  EXPECT_NEAR(g.spokeEnds[0].x(), 150, 1e-9);
  EXPECT_NEAR(g.spokeEnds[0].y(), 110 - 80, 1e-9);
  for (int j = 0; j < 6; ++j) {
    const QPointF d = g.spokeEnds[j] - g.centre;
    const double angle = std::atan2(d.y(), d.x()) * 180 / M_PI;
    // Screen y grows downwards, so rising angles turn clockwise and -90 is straight up. The
    // remainder folds the last axis's 210 into -150, the form atan2 returns.
    const double expected = std::remainder(j * 60.0 - 90.0, 360.0);
    EXPECT_NEAR(std::remainder(angle - expected, 360.0), 0, 1e-9) << j;
  }
  EXPECT_GT(g.spokeEnds[1].x(), 150);  // clockwise: the second axis leans right
  ASSERT_EQ(g.rings.size(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(g.rings[k][2], g.centre), (k + 1) * 80.0 / 3, 1e-9);
  EXPECT_NEAR(distance(g.labelCentres[4], g.centre), 98, 1e-9);
}

TEST(RadarGeometry, TheLargestCountTouchesTheOuterRing) {
  const RadarGeometry g = radarLayout(QSizeF(200, 200), {5, 1, 1});
  ASSERT_EQ(g.vertices.size(), 3);
  EXPECT_NEAR(distance(g.vertices[0], g.centre), 70, 1e-9);
  EXPECT_NEAR(g.vertices[0].y(), 30, 1e-9);
  // 1 of 5 on a radius of 70 lies 14 from the centre.
  EXPECT_NEAR(distance(g.vertices[1], g.centre), 14, 1e-9);
  EXPECT_NEAR(distance(g.vertices[2], g.centre), 14, 1e-9);
  EXPECT_EQ(g.rings.size(), 3);
  EXPECT_EQ(g.spokeEnds.size(), 3);
  EXPECT_TRUE(radarLayout(QSizeF(200, 200), {}).vertices.isEmpty());
}

TEST(RadarPaint, ThePolygonIsFilledAndItsDotsDrawn) {
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::white);
  const RadarGeometry g = radarLayout(QSizeF(200, 200), {5, 5, 5});
  QPainter p(&image);
  RadarStyle style;
  style.grid = Qt::gray;
  style.fill = QColor(0, 0, 255);
  style.stroke = QColor(255, 0, 0);
  style.label = Qt::black;
  paintRadar(p, g, {"a", "b", "c"}, style);
  p.end();
  // Five pixels below the centre keeps clear of the spokes, which run straight up and slanting
  // down to both sides.
  EXPECT_EQ(image.pixelColor(100, 105), QColor(0, 0, 255));  // inside the triangle
  EXPECT_EQ(image.pixelColor(g.vertices[0].toPoint()), QColor(255, 0, 0));
}

}  // namespace
