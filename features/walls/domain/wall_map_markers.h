// The geometry of markers over a picture: spreading overlapping markers apart so that each stays
// tappable, the colour of a marker by difficulty, and the rules of when markers move after a zoom
// and when a marker gets a leader line to its true spot. Pure functions; the numbers a screen may
// want otherwise are parameters.
//
//   QList<QPointF> shown = spreadMarkers(spots, photoSize, 20 / zoom);
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

namespace dorv::walls {

struct MarkerSpread {
  double minDistanceFactor = 0.85;  // of the marker diameter
  int maxPasses = 60;
  double extraPush = 0.2;  // beyond half the overlap, so that a pass always separates
};

// Positions (same unit as the size and the diameter) pushed apart until no two are closer than
// the minimum distance or the passes run out, kept half a marker inside the picture. Coinciding
// points part in a direction that depends only on their indices.
QList<QPointF> spreadMarkers(const QList<QPointF>& points, const QSizeF& size, double diameter,
                             const MarkerSpread& rule = {});

// The marker colour of a grade: slate for "?" and grades on no scale, then green, blue, orange
// and red by level.
QColor gradeMarkerColor(const QString& grade);

struct MarkerMotion {
  double respreadThreshold = 0.08;  // relative zoom change that spreads again
  double leaderMinScreenPixels = 6;
  int glideMs = 240;
};

// The largest scale on any axis of a view transform.
double transformZoom(const QTransform& transform);
// Whether the zoom moved far enough from the one the markers were spread for.
bool needsRespread(double zoom, double spreadScale, const MarkerMotion& motion = {});
double easeOutCubic(double t);
// The markers partway through a glide: `t` is the glide's linear progress 0..1 (eased here);
// entries without a start sit at their end.
QList<QPointF> glidePositions(const QList<QPointF>& from, const QList<QPointF>& to, double t);
// Whether a marker shown at `marker` is far enough on screen from its true spot to get a leader
// line (both in picture pixels; zoom <= 0 counts as 1).
bool drawsLeader(const QPointF& spot, const QPointF& marker, double zoom, const MarkerMotion& motion = {});

}  // namespace dorv::walls
