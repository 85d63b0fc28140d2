/*
 * Lays out and paints a column chart and a radar chart. For each chart a layout function turns
 * plain numbers into rectangles or points without touching a painter, and a paint function then
 * draws that geometry with the colours and fonts it is given. Bar heights are computed first and
 * passed to the column layout, so the layout itself does no scaling. Both paint functions save the
 * painter's state and restore it on the way out.
 */
#include "platform/ui/charts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorv::platform::ui {

// A count of zero or less gets the stub height, and a positive one never falls below minBar. With
// maxBar 100 and minBar 4, 1 of 50 scales to 2 and is raised to 4. The clamp needs minBar <=
// maxBar.
double columnBarHeight(int count, int maxCount, const ColumnChartMetrics& metrics) {
  if (count <= 0 || maxCount <= 0) return metrics.stub;
  return std::clamp(double(count) / double(maxCount) * metrics.maxBar, metrics.minBar, metrics.maxBar);
}

QList<ColumnSlot> columnChartLayout(const QRectF& area, const QList<double>& barHeights,
                                    const ColumnChartMetrics& metrics) {
  QList<ColumnSlot> cells;
  if (barHeights.isEmpty()) return cells;
  const double columnWidth = area.width() / double(barHeights.size());
  // Captions get the height left over. For a height of 150, valueSlot 20, maxBar 100 and
  // captionGap 5 that is 25, so the bars stand on a base 120 below the top and a full bar's value
  // fills the first 20.
  const double captionHeight = std::max(0.0, area.height() - metrics.valueSlot - metrics.maxBar - metrics.captionGap);
  const double base = area.bottom() - captionHeight - metrics.captionGap;
  for (qsizetype i = 0; i < barHeights.size(); ++i) {
    const double x = area.left() + double(i) * columnWidth;
    const double h = barHeights.at(i);
    ColumnSlot slot;
    slot.bar = QRectF(x + metrics.sideGap, base - h, std::max(0.0, columnWidth - 2 * metrics.sideGap), h);
    slot.value = QRectF(x, base - h - metrics.valueSlot, columnWidth, metrics.valueSlot);
    slot.caption = QRectF(x, base + metrics.captionGap, columnWidth, captionHeight);
    cells.append(slot);
  }
  return cells;
}

void paintColumnChart(QPainter& painter, const QList<ColumnSlot>& cells, const QList<ChartColumn>& columns,
                      const ColumnChartStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Surplus entries in the longer list are ignored.
  const qsizetype n = std::min(cells.size(), columns.size());
  for (qsizetype i = 0; i < n; ++i) {
    const ColumnSlot& slot = cells.at(i);
    const ChartColumn& column = columns.at(i);
    painter.setPen(Qt::NoPen);
    painter.setBrush(column.bar);
    // Half the height is the limit, so a very low bar keeps round ends.
    const double r = std::min(style.barRadius, slot.bar.height() / 2);
    painter.drawRoundedRect(slot.bar, r, r);
    if (!column.value.isEmpty()) {
      painter.setFont(style.valueFont);
      painter.setPen(style.valueColour);
      painter.drawText(slot.value, Qt::AlignCenter, column.value);
    }
    painter.setFont(column.captionFont);
    painter.setPen(column.captionColour);
    painter.drawText(slot.caption, Qt::AlignHCenter | Qt::AlignTop, column.caption);
  }
  painter.restore();
}

// The quarter turn taken off puts axis 0 straight up; since y grows downwards, later axes follow
// clockwise. With 4 axes, axis 1 points right. The axis count must not be zero.
QPointF radarPoint(const QPointF& centre, double distance, int axis, int axes) {
  const double angle = double(axis) * 2 * std::numbers::pi / double(axes) - std::numbers::pi / 2;
  return centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
}

RadarGeometry radarLayout(const QSizeF& size, const QList<int>& values, int rings, double margin, double labelOffset) {
  RadarGeometry g;
  g.centre = QPointF(size.width() / 2, size.height() / 2);
  g.radius = std::min(size.width(), size.height()) / 2 - margin;
  const int n = int(values.size());
  // Without values only the centre and radius are set.
  if (n == 0) return g;
  // Starting at 0 means all-zero values leave no maximum to divide by, and every vertex then falls
  // on the centre. Values 2 and 4 reach half and all of the radius.
  double maxValue = 0;
  for (int v : values) maxValue = std::max(maxValue, double(v));
  for (int k = 1; k <= rings; ++k) {
    QPolygonF ring;
    for (int j = 0; j < n; ++j) ring << radarPoint(g.centre, k * g.radius / rings, j, n);
    g.rings.append(ring);
  }
  for (int j = 0; j < n; ++j) {
    g.spokeEnds.append(radarPoint(g.centre, g.radius, j, n));
    const double share = maxValue > 0 ? double(values.at(j)) / maxValue : 0;
    g.vertices.append(radarPoint(g.centre, share * g.radius, j, n));
    g.labelCentres.append(radarPoint(g.centre, g.radius + labelOffset, j, n));
  }
  return g;
}

void paintRadar(QPainter& painter, const RadarGeometry& geometry, const QStringList& labels, const RadarStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(style.grid, style.gridWidth));
  for (const QPolygonF& ring : geometry.rings) painter.drawPolygon(ring);
  for (const QPointF& end : geometry.spokeEnds) painter.drawLine(geometry.centre, end);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.stroke);
  // The dots are drawn before the value polygon, so its fill and outline lie over them.
  for (const QPointF& v : geometry.vertices) painter.drawEllipse(v, style.dotRadius, style.dotRadius);
  if (!geometry.vertices.isEmpty()) {
    const QPolygonF polygon(geometry.vertices);
    painter.setBrush(style.fill);
    painter.setPen(QPen(style.stroke, style.strokeWidth));
    painter.drawPolygon(polygon);
  }
  painter.setFont(style.labelFont);
  painter.setPen(style.label);
  const QFontMetricsF fm(style.labelFont);
  for (qsizetype j = 0; j < std::min(labels.size(), geometry.labelCentres.size()); ++j) {
    const QString& text = labels.at(j);
    const QSizeF box(fm.horizontalAdvance(text), fm.height());
    const QPointF c = geometry.labelCentres.at(j);
    const QRectF r(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(), box.height());
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  painter.restore();
}

}  // namespace dorv::platform::ui
