// Plane geometry of hold outlines: point-in-polygon and area, the reduction of an outline to the
// few points that are stored, the smoothing and resampling of a hand-drawn lasso, and the outline
// of a detector's 28 x 28 probability mask. Pure functions without state: safe on any thread,
// including the worker that post-processes hold detection.
//
// An outline is a flat list x0, y0, x1, y1, ... (a trailing odd number is ignored), closed
// implicitly (the last point joins the first, which is not repeated), in fractions 0..1 of a photo
// or a box. Only the mask routines work in grid cells.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>

#include <optional>
#include <span>
#include <vector>

namespace dorv::holddetect {

// One hold found by hold detection: its outline in fractions of the photo (clamped to 0..1,
// rounded to 4 decimals, 10 to 56 points), the mean of its points and its area (1 = whole photo).
struct ScannedHold {
  QList<double> points;
  double centerX = 0;
  double centerY = 0;
  double area = 0;
  bool operator==(const ScannedHold&) const = default;
};

// Even-odd crossing test; fewer than 3 points contain nothing.
bool polygonContains(const QList<double>& outline, double x, double y);
// Shoelace area, never negative; fewer than 3 points give 0.
double polygonArea(const QList<double>& outline);
// At most 24 points at evenly spaced positions, each coordinate rounded to 3 decimals.
QList<double> compactOutline(const QList<double>& outline);
// The smoothed closed outline of at most `count` points of a hand-drawn path, or none when the
// drawing is too small or degenerate.
std::optional<QList<double>> closeAndSmooth(const QList<double>& points, int count);
// A traced ring in grid cells to a smooth outline of 10 to 56 points in fractions of the mask's
// box (values may lie slightly outside 0..1).
QList<double> smoothRing(const std::vector<QPointF>& ring, int gridWidth, int gridHeight, double centreX,
                         double centreY);
// The outline of one detection's 28 x 28 mask (masks[offset .. offset + 784)) sampled over a box
// of bw x bh pixels, in fractions of the box; none when no component of 4 cells or more is found.
std::optional<QList<double>> maskOutline(std::span<const float> masks, int offset, double boxWidth, double boxHeight);
// Moore-neighbour tracing of the boundary of the component `label` from its first cell in scan
// order (`start` = y * gridWidth + x), in grid cells.
std::vector<QPoint> traceBoundary(const std::vector<int>& labels, int label, int gridWidth, int gridHeight, int start);

}  // namespace dorv::holddetect
