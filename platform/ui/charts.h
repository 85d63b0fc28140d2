// Two small charts drawn with a painter: a column chart (equal columns on one base line, a value
// slot above each bar and a caption below it) and a radar (rings, spokes, and a filled polygon
// with a dot on each axis and a label beyond it). The geometry is pure, so callers and tests can
// ask where each piece goes; the paint functions take the colours and fonts as inputs.
//
//   const auto cols = columnChartLayout(QRectF(0, 0, width(), 150), heights, ColumnChartMetrics{});
//   paintColumnChart(painter, cols, columns, style);
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;

namespace dorv::platform::ui {

struct ColumnChartMetrics {
  double valueSlot = 18;  // above the tallest bar
  double maxBar = 110;
  double minBar = 3;  // a bar for a count above 0 is never lower
  double stub = 2;    // the height drawn for a count of 0
  double captionGap = 4;
  double sideGap = 1.5;  // free on each side of a bar
};

// A bar's height for a count against the largest count: count / maxCount × maxBar within
// minBar..maxBar, or the stub for 0.
double columnBarHeight(int count, int maxCount, const ColumnChartMetrics& metrics);

struct ColumnSlot {
  QRectF value;  // the slot just above the bar
  QRectF bar;
  QRectF caption;  // from the gap below the base line to the bottom of the area
};
// One slot per bar height, left to right, sharing the area's width equally; every bar stands on
// the base line at area.bottom() − the caption's height, where the caption takes what is left
// below valueSlot + maxBar + captionGap.
QList<ColumnSlot> columnChartLayout(const QRectF& area, const QList<double>& barHeights,
                                    const ColumnChartMetrics& metrics);

struct ChartColumn {
  QString value;  // empty: nothing in the slot
  QString caption;
  QColor bar;
  QColor captionColour;
  QFont captionFont;
};
struct ColumnChartStyle {
  QColor valueColour;
  QFont valueFont;
  double barRadius = 3;
};
void paintColumnChart(QPainter& painter, const QList<ColumnSlot>& cells, const QList<ChartColumn>& columns,
                      const ColumnChartStyle& style);

struct RadarGeometry {
  QPointF centre;
  double radius = 0;
  QList<QPolygonF> rings;    // innermost first, one point per axis
  QList<QPointF> spokeEnds;  // the outer end of each axis
  QList<QPointF> vertices;   // each value over the largest, times the radius
  QList<QPointF> labelCentres;
};
// Axis j of n points at j × 360° / n from straight up, clockwise (y grows downwards); the radius
// is half the shorter side less `margin`; labels centre at radius + labelOffset.
QPointF radarPoint(const QPointF& centre, double distance, int axis, int axes);
RadarGeometry radarLayout(const QSizeF& size, const QList<int>& values, int rings = 3, double margin = 30,
                          double labelOffset = 18);

struct RadarStyle {
  QColor grid;
  double gridWidth = 0.5;
  QColor fill;    // the polygon's area
  QColor stroke;  // its outline and dots
  double strokeWidth = 2;
  double dotRadius = 4;
  QColor label;
  QFont labelFont;
};
// Grid, then the dots, then the polygon filled and stroked over them, then one label per axis.
void paintRadar(QPainter& painter, const RadarGeometry& geometry, const QStringList& labels, const RadarStyle& style);

}  // namespace dorv::platform::ui
