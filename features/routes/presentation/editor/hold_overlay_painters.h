// The painters that draw a route's holds over a photo, so that a hold looks the same everywhere:
// a translucent disc of its type's colour with a ring when it has no outline, or its smoothed
// outline filled and stroked when it has one.
//
// Painters draw in the pixel space of the photo's laid-out size: a point (x, y) in 0..1 lands at
// (x * width, y * height) of the canvas, so a caller puts the painter's origin at the photo's top
// left corner (and may zoom it with the painter's transform: paths stay vectors, blurs are made at
// the device's resolution, so marks stay crisp at any zoom). Points are drawn in list order.
//
// Painters are values made on every refresh of their view; shouldRepaint compares with the
// painter of the previous refresh. Lists compare by identity (the same shared list object): their
// owners replace a list when its content changes and never change one in place.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QList>
#include <QPainterPath>
#include <QSizeF>

#include <optional>

class QPainter;

namespace dorv::routes::editor {

// The outline as a closed path of quadratic curves through the midpoints of its edges (pulled
// towards its vertices), in canvas pixels; none without an outline of 3 points or more.
std::optional<QPainterPath> holdOutlinePath(const RoutePoint& point, QSizeF size);
// The path scaled about the centre of its bounding box; the path itself for a factor of exactly 1.
std::optional<QPainterPath> growPath(const std::optional<QPainterPath>& path, double factor);

// The off-screen layers (blurred shadows, glows, the dim cover) the painters made on this thread
// since the last reset: how many, and their pixels in bytes, total and largest. The blurred
// marker pictures are shared by every marker of a size (and kept for later frames); a reset
// forgets them too, so a count starts cold.
struct OverlayLayerStats {
  qint64 layers = 0;
  qint64 bytes = 0;
  qint64 largestBytes = 0;
};
OverlayLayerStats overlayLayerStats();
void resetOverlayLayerStats();

// Whether two lists are the same list object (shared data), not merely equal.
template <typename T>
bool sameList(const QList<T>& a, const QList<T>& b) {
  return a.constData() == b.constData() && a.size() == b.size();
}

// Holds with a soft shadow: the shareable route image and the focused thumbnails.
struct HoldOverlayPainter {
  QList<RoutePoint> points;
  double radius = 9;       // marker radius unit
  double strokeWidth = 2;  // stroke unit
  double shadowBlur = 3;   // blur sigma unit
  double shadowOpacity = 0.22;
  double fillOpacity = 0.45;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const HoldOverlayPainter& old) const;
};

// The overlay of route photos: a light halo for feet, and in focus mode the holds grown with an
// outer glow instead of a fill.
struct ReadOnlyHoldOverlayPainter {
  double grow = 1;  // 1, or 1.35 with the glow in focus mode
  bool glow = false;
  QList<RoutePoint> points;
  double radius = 9;
  double strokeWidth = 2;
  double shadowBlur = 3;
  double shadowOpacity = 0.22;
  double fillOpacity = 0.45;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const ReadOnlyHoldOverlayPainter& old) const;
};

// Darkens the photo except for holes a little larger than the holds, cut with a clear composition
// in an off-screen layer (so the photo underneath shows through them untouched).
struct FocusDimPainter {
  QList<RoutePoint> points;
  double dim = 0.5;   // opacity of the black cover
  double radius = 9;  // marker radius unit
  double grow = 1.35;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const FocusDimPainter& old) const;
};

}  // namespace dorv::routes::editor
