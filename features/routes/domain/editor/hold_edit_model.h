// The hold editor's decisions without its widget: what a tap, a long-press drag and a lasso trace do
// to the holds of one photo, the undo history, the zoom steps and where the magnifier stands.
// Positions are fractions 0..1 of the photo; lengths that depend on the screen take the laid-out
// photo size (pixels at zoom 1) and the current zoom. Pure values and one small state machine
// (HoldEditSession) that the widget drives from its pointer events; no timers, no Qt widgets.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/holddetect/domain/hold_outline.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <deque>
#include <optional>

namespace dorv::routes::editor {

// The feedback a change asks for; the widget turns it into a haptic.
enum class EditFeedback { none, selectionClick, lightImpact, mediumImpact };

// What the tool bar chose, as the editor's owner passes it.
struct HoldTool {
  bool marking = true;  // false: the loupe (taps zoom)
  bool lasso = false;
  HoldType type = HoldType::movement;
  HoldMarkerSize size = HoldMarkerSize::medium;
  // The lasso works only while marking.
  bool lassoOn() const { return lasso && marking; }
};

inline constexpr int kUndoLimit = 60;
inline constexpr double kMinTapReachPx = 22;  // screen pixels, at every zoom
inline constexpr double kReachGrow = 1.35;
inline constexpr double kSmallRadius = 0.012;   // of the photo, below: small
inline constexpr double kMediumRadius = 0.028;  // below: medium, else large
inline constexpr double kMinScale = 1;
inline constexpr double kMaxScale = 6;
inline constexpr double kZoomedAbove = 1.01;
inline constexpr double kStrokeMinStep2 = 2e-6;  // squared: about 0.0014 of the photo
inline constexpr int kLassoPoints = 40;
inline constexpr double kMagnifierSize = 104;
inline constexpr double kMagnifierLift = 96;  // the magnifier's centre above the finger
inline constexpr double kMagnification = 2;

// The index of the hold under `n`: the last hold whose outline contains it, else the nearest
// within its reach (the larger of 22 / scale and its marker radius grown by 1.35), else none.
// Without a laid-out size no hold is hit.
// A lasso's stroke as the outline of the area it encloses, each part of it once: a trace that goes
// round twice becomes its outer ring, a figure of eight its two lobes joined at the waist and
// turning the same way, so that the even-odd test finds every point inside and the area counts it
// once. A stroke that encloses nothing comes back as it is.
QList<double> enclosedOutline(const QList<double>& stroke);

std::optional<int> hitIndex(const QList<RoutePoint>& points, QPointF n, QSizeF laidOut, double scale);
// The detected hold whose outline contains `n` with the smallest area (the first of equals).
std::optional<holddetect::ScannedHold> scannedAt(const QList<holddetect::ScannedHold>& scans, QPointF n);
// The marker size of an outline of that area (fraction of the photo).
HoldMarkerSize sizeForArea(double area);

struct EditOutcome {
  std::optional<QList<RoutePoint>> points;  // none: nothing changed
  EditFeedback feedback = EditFeedback::none;
};

// A tap at `n` while marking: adds a hold (or adopts the detected one under it), removes a hold
// of the same type (and, without an outline, the same size), or retypes and resizes it (an
// outlined hold keeps its size). With the lasso on, a tap on an empty spot does nothing.
EditOutcome tapHolds(const QList<RoutePoint>& points, QPointF n, QSizeF laidOut, double scale,
                     const QList<holddetect::ScannedHold>& scans, const HoldTool& tool);
// A finished lasso stroke: every hold whose position lies inside the smoothed outline is replaced
// by one outlined hold of `type` at the outline's centre; none when the stroke makes no outline.
EditOutcome lassoHolds(const QList<RoutePoint>& points, const QList<double>& stroke, HoldType type);

// The next zoom step after `scale`: 1.0, 1.5, 2.1, 2.8, 3.7, 5.0, then back to 1.0.
double nextZoomStep(double scale);
// The transform (scale, translation) of a zoom to `target` about view point `p`, so that the
// content point under `p` stays under it.
struct ZoomTransform {
  double scale = 1;
  QPointF translation;
};
ZoomTransform zoomIntoTap(double scale, QPointF translation, QPointF p, double target);

// The magnifier's top-left corner in a stack of `stack` size for a finger at `p`: above the
// finger, or below it when there is no room above, and kept inside the sides.
QPointF magnifierTopLeft(QPointF p, QSizeF stack);

// Earlier hold lists, oldest first, at most 60.
class UndoStack {
 public:
  void push(QList<RoutePoint> points);
  std::optional<QList<RoutePoint>> pop();
  bool canUndo() const { return !lists_.empty(); }
  int size() const { return int(lists_.size()); }
  void clear() { lists_.clear(); }

 private:
  std::deque<QList<RoutePoint>> lists_;
};

// One photo's pointer-driven editing: the lasso stroke, the long-press drag, and the commit of
// their results with the undo history. A lasso stroke never starts or grows while a hold is
// dragged, and a drag never starts while the lasso is on, so one gesture never commits over the
// result of the other.
class HoldEditSession {
 public:
  // The holds of the photo as the owner passed them last.
  void setPoints(QList<RoutePoint> points) { points_ = std::move(points); }
  const QList<RoutePoint>& points() const { return points_; }
  void setTool(const HoldTool& tool) { tool_ = tool; }
  const HoldTool& tool() const { return tool_; }

  // The committed change: pushes the current holds as an undo step; the caller hands the list
  // to the owner. The owner then passes it back through setPoints.
  QList<RoutePoint> commit(QList<RoutePoint> next);
  // The list to hand back, or none with nothing to undo.
  std::optional<QList<RoutePoint>> undo();
  const UndoStack& history() const { return undo_; }
  void clearHistory() { undo_.clear(); }

  // Lasso (only while the lasso is on). `pointersDown` counts the pointers down on the editor,
  // this one included.
  void lassoDown(int pointer, QPointF clamped, int pointersDown);
  // True when the stroke grew.
  bool lassoMove(int pointer, QPointF clamped, int pointersDown);
  // The stroke's end: the lasso hold's outcome, or nothing.
  EditOutcome lassoUp(int pointer);
  const std::optional<QList<double>>& stroke() const { return stroke_; }

  // Long-press drag (only while marking and the lasso is off).
  EditFeedback dragStart(QPointF n, QSizeF laidOut, double scale);
  // `p` is the finger's position in fractions of the photo (not clamped yet).
  void dragMove(QPointF p);
  EditOutcome dragEnd();
  std::optional<int> draggedIndex() const { return draggedIndex_; }
  const std::optional<RoutePoint>& draggedHold() const { return draggedHold_; }
  // The holds as drawn: the dragged hold at its moved position.
  QList<RoutePoint> displayPoints() const;

 private:
  QList<RoutePoint> points_;
  HoldTool tool_;
  UndoStack undo_;
  std::optional<QList<double>> stroke_;
  std::optional<int> lassoPointer_;
  std::optional<int> draggedIndex_;
  std::optional<RoutePoint> draggedHold_;
};

}  // namespace dorv::routes::editor
