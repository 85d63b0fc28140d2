/*
 * Holds the editing logic for the holds on a photo: finding the hold under a finger, and adding,
 * changing, removing, encircling and dragging holds. The free functions take a list and return an
 * EditOutcome with a new one; an outcome without points means that nothing changed.
 * HoldEditSession keeps the running lasso stroke or drag apart from points_, so an unfinished
 * gesture leaves the list untouched. A finished one goes through commit, which saves the old list
 * for undo. Positions are fractions of the photo, except where a laid-out size or a zoom converts
 * them.
 */
#include "features/routes/domain/editor/hold_edit_model.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <limits>

#include "features/routes/domain/hold_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dorv::routes::editor {
using holddetect::closeAndSmooth;
using holddetect::polygonArea;
using holddetect::polygonContains;
using holddetect::ScannedHold;

// Two passes: first the outlines that contain the point, from the last drawn to the first, then
// the nearest centre within reach. An outline therefore wins over a marker that is closer.
std::optional<int> hitIndex(const QList<RoutePoint>& points, QPointF n, QSizeF laidOut, double scale) {
  // With a zero size the distances below would collapse to zero, and a tap would hit a hold
  // wherever it landed.
  if (laidOut.isEmpty()) return std::nullopt;
  // The outline drawn on top wins.
  for (qsizetype i = points.size() - 1; i >= 0; --i) {
    const auto& outline = points[i].outline;
    if (outline && polygonContains(*outline, n.x(), n.y())) return int(i);
  }
  std::optional<int> best;
  double bestDistance = 0;
  const double s = scale > 0 ? scale : 1;
  for (qsizetype i = 0; i < points.size(); ++i) {
    const RoutePoint& p = points[i];
    // Fractions are turned into laid-out pixels first; on a photo that is not square, equal
    // fractions are different distances across and down.
    const double dx = (p.x - n.x()) * laidOut.width();
    const double dy = (p.y - n.y()) * laidOut.height();
    const double d = std::sqrt(dx * dx + dy * dy);
    // Distances are measured before zoom, so the minimum reach is divided by the scale to stay the
    // same size on the screen: at zoom 2 it covers half as many laid-out pixels. Large markers
    // reach further through their own radius.
    const double reach = std::max(kMinTapReachPx / s, holdSizeFactor(p.size) * kEditorMarkerRadius * kReachGrow);
    if (d > reach) continue;
    if (!best || d < bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return best;
}

std::optional<ScannedHold> scannedAt(const QList<ScannedHold>& scans, QPointF n) {
  const ScannedHold* best = nullptr;
  // Where scanned outlines overlap, the smallest wins, so a small hold on top of a large one can
  // still be picked.
  for (const ScannedHold& s : scans)
    if (polygonContains(s.points, n.x(), n.y()) && (!best || s.area < best->area)) best = &s;
  if (!best) return std::nullopt;
  return *best;
}

HoldMarkerSize sizeForArea(double area) {
  // The radius of a circle with the same area: an area of 0.0314 gives about 0.1.
  const double r = std::sqrt(std::max(0.0, area) / std::numbers::pi);
  if (r < kSmallRadius) return HoldMarkerSize::small;
  if (r < kMediumRadius) return HoldMarkerSize::medium;
  return HoldMarkerSize::large;
}

namespace {

RoutePoint newHold(double x, double y, HoldType type, HoldMarkerSize size, std::optional<QList<double>> outline) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.type = type;
  p.size = size;
  // The index is a placeholder; replaceHoldsOfPhoto overwrites it with the photo's own.
  p.photoIndex = 0;
  p.outline = std::move(outline);
  return p;
}

}  // namespace

// An existing hold is looked for first, then a scanned one, and only then is a plain marker
// placed. That order makes a second tap on an accepted scan act on the hold instead of adding it
// again.
EditOutcome tapHolds(const QList<RoutePoint>& points, QPointF n, QSizeF laidOut, double scale,
                     const QList<ScannedHold>& scans, const HoldTool& tool) {
  QList<RoutePoint> list = points;
  const std::optional<int> i = hitIndex(points, n, laidOut, scale);
  if (!i) {
    const std::optional<ScannedHold> s = scannedAt(scans, n);
    if (!s) {
      // With the lasso on, a tap on empty wall adds nothing.
      if (tool.lasso) return {};
      list.append(newHold(n.x(), n.y(), tool.type, tool.size, std::nullopt));
      return {std::move(list), EditFeedback::selectionClick};
    }
    // A scanned hold takes its size from its area, not from the tool.
    list.append(newHold(s->centerX, s->centerY, tool.type, sizeForArea(s->area), s->points));
    return {std::move(list), EditFeedback::none};
  }
  const RoutePoint& h = points[*i];
  // A marker is removed only when both type and size match the tool. With the tool at top and
  // large, a small top hold first becomes large, and the next tap removes it.
  if (!h.outline) {
    if (h.type == tool.type && h.size == tool.size) {
      list.removeAt(*i);
      return {std::move(list), EditFeedback::lightImpact};
    }
    list[*i] = h.copyWith({.type = tool.type, .size = tool.size});
    return {std::move(list), EditFeedback::selectionClick};
  }
  // The tool's size is ignored for an outlined hold, so a matching type alone removes it.
  if (h.type == tool.type) {
    list.removeAt(*i);
    return {std::move(list), EditFeedback::lightImpact};
  }
  list[*i] = h.copyWith({.type = tool.type});
  return {std::move(list), EditFeedback::selectionClick};
}

namespace {

// The sign tells which way the ring turns: (0,0), (1,0), (1,1), (0,1) gives 1, the reverse order
// gives -1. Starting j at the last point closes the ring without repeating the first.
double signedArea(const QPolygonF& ring) {
  double sum = 0;
  for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += ring[j].x() * ring[i].y() - ring[i].x() * ring[j].y();
  return sum / 2;
}

}  // namespace

// Turns a stroke that may cross itself into one ring around everything it encloses. If nothing
// with an area is left, the stroke comes back unchanged.
QList<double> enclosedOutline(const QList<double>& stroke) {
  const qsizetype n = stroke.size() / 2;
  if (n < 3) return stroke;
  // Worked in ten-thousandths of the photo, where the path arithmetic is exact enough.
  constexpr double kScale = 10000.0;
  QPainterPath path;
  path.moveTo(stroke[0] * kScale, stroke[1] * kScale);
  for (qsizetype k = 1; k < n; ++k) path.lineTo(stroke[2 * k] * kScale, stroke[2 * k + 1] * kScale);
  path.closeSubpath();
  // With the odd-even rule, an area circled twice would become a hole.
  path.setFillRule(Qt::WindingFill);
  QList<QPolygonF> parts = path.simplified().toSubpathPolygons();
  // The repeated closing point is dropped, because the joining below wraps around by index and
  // needs each corner once.
  for (QPolygonF& part : parts)
    if (part.size() > 1 && part.first() == part.last()) part.removeLast();
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const QPolygonF& p) { return p.size() < 3; }), parts.end());
  if (parts.isEmpty()) return stroke;
  // The largest part comes first and sets the turning direction for the others.
  std::sort(parts.begin(), parts.end(),
            [](const QPolygonF& a, const QPolygonF& b) { return std::abs(signedArea(a)) > std::abs(signedArea(b)); });
  QPolygonF ring = parts.takeFirst();
  const bool positive = signedArea(ring) > 0;
  // Every further part joins the ring where the two come closest (a figure of eight's waist),
  // turning the same way, so that its inside counts once.
  while (!parts.isEmpty()) {
    QPolygonF part = parts.takeFirst();
    if ((signedArea(part) > 0) != positive) std::reverse(part.begin(), part.end());
    qsizetype at = 0, from = 0;
    double best = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < ring.size(); ++i)
      for (qsizetype j = 0; j < part.size(); ++j) {
        const QPointF d = ring[i] - part[j];
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < best) best = distance, at = i, from = j;
      }
    // Goes along the ring to the meeting point, once around the part and back, then on along the
    // ring. Ring A B C and part X Y Z meeting at B and Y give A B Y Z X Y B C. The way over and
    // the way back coincide and so enclose no area.
    QPolygonF joined = ring.mid(0, at + 1);
    for (qsizetype k = 0; k <= part.size(); ++k) joined.append(part[(from + k) % part.size()]);
    joined += ring.mid(at);
    ring = joined;
  }
  QList<double> out;
  out.reserve(ring.size() * 2);
  for (const QPointF& p : ring) out << p.x() / kScale << p.y() / kScale;
  return out;
}

// Replaces every hold whose centre lies inside the outline with one new hold. A hold that only
// overlaps it stays. The new centre is the mean of the outline's vertices.
EditOutcome lassoHolds(const QList<RoutePoint>& points, const QList<double>& stroke, HoldType type) {
  const std::optional<QList<double>> outline = closeAndSmooth(enclosedOutline(stroke), kLassoPoints);
  if (!outline || outline->size() < 2) return {};
  double sx = 0, sy = 0;
  const qsizetype count = outline->size() / 2;
  for (qsizetype k = 0; k < count; ++k) {
    sx += (*outline)[2 * k];
    sy += (*outline)[2 * k + 1];
  }
  QList<RoutePoint> list;
  for (const RoutePoint& p : points)
    if (!polygonContains(*outline, p.x, p.y)) list.append(p);
  list.append(newHold(sx / double(count), sy / double(count), type, sizeForArea(polygonArea(*outline)), *outline));
  return {std::move(list), EditFeedback::selectionClick};
}

double nextZoomStep(double scale) {
  static constexpr std::array<double, 6> kSteps{1.0, 1.5, 2.1, 2.8, 3.7, 5.0};
  // The margin keeps a zoom just short of a step from making a barely visible jump: 1.47 goes to
  // 2.1, not 1.5. From 5.0 no step is left and the zoom returns to 1.0.
  for (double step : kSteps)
    if (step > scale + 0.05) return step;
  return 1.0;
}

ZoomTransform zoomIntoTap(double scale, QPointF translation, QPointF p, double target) {
  const double s = scale > 0 ? scale : 1;
  // q is the content point under the finger, and the new translation keeps it there. From scale 1
  // without translation, a tap at (100, 50) with target 2 gives the translation (-100, -50).
  const QPointF q = (p - translation) / s;
  return {target, p - target * q};
}

QPointF magnifierTopLeft(QPointF p, QSizeF stack) {
  const double half = kMagnifierSize / 2;
  double cy = p.y() - kMagnifierLift;
  // Too close to the top, the magnifier moves below the finger, but not past the lower edge.
  if (cy - half < 0) cy = std::min(p.y() + kMagnifierLift, stack.height() - half);
  // The inner max keeps the upper bound from falling below the lower one in a narrow stack, which
  // std::clamp does not allow.
  const double cx = std::clamp(p.x(), half, std::max(half, stack.width() - half));
  return {cx - half, cy - half};
}

void UndoStack::push(QList<RoutePoint> points) {
  lists_.push_back(std::move(points));
  while (int(lists_.size()) > kUndoLimit) lists_.pop_front();
}

std::optional<QList<RoutePoint>> UndoStack::pop() {
  if (lists_.empty()) return std::nullopt;
  QList<RoutePoint> last = std::move(lists_.back());
  lists_.pop_back();
  return last;
}

// Must run while points_ is still the list before the change. The new list is handed back, not
// stored in points_ here; undo() likewise only returns the earlier list.
QList<RoutePoint> HoldEditSession::commit(QList<RoutePoint> next) {
  undo_.push(points_);
  return next;
}

std::optional<QList<RoutePoint>> HoldEditSession::undo() { return undo_.pop(); }

void HoldEditSession::lassoDown(int pointer, QPointF clamped, int pointersDown) {
  if (!tool_.lassoOn() || draggedIndex_) return;
  if (pointersDown > 1) {
    // A second finger (a pinch) discards the stroke.
    stroke_.reset();
    lassoPointer_.reset();
    return;
  }
  stroke_ = QList<double>{clamped.x(), clamped.y()};
  lassoPointer_ = pointer;
}

bool HoldEditSession::lassoMove(int pointer, QPointF clamped, int pointersDown) {
  // Only the finger that began the stroke extends it, and only while it is alone. The result is
  // true just when a point was added.
  if (!tool_.lassoOn() || draggedIndex_ || lassoPointer_ != pointer || pointersDown != 1 || !stroke_) return false;
  const qsizetype n = stroke_->size();
  if (n >= 2) {
    const double dx = clamped.x() - (*stroke_)[n - 2], dy = clamped.y() - (*stroke_)[n - 1];
    // Compares squared distances and drops points too close to the last one, which keeps a slow
    // stroke from piling up points.
    if (dx * dx + dy * dy < kStrokeMinStep2) return false;
  }
  QList<double> grown = *stroke_;
  grown << clamped.x() << clamped.y();
  stroke_ = std::move(grown);
  return true;
}

EditOutcome HoldEditSession::lassoUp(int pointer) {
  if (lassoPointer_ != pointer) return {};
  lassoPointer_.reset();
  // The stroke is taken out before anything can fail, so a rejected lasso leaves none behind.
  // After a pinch no pointer is remembered, and lifting a finger does nothing.
  const std::optional<QList<double>> stroke = std::exchange(stroke_, std::nullopt);
  if (!stroke || !tool_.lassoOn()) return {};
  EditOutcome outcome = lassoHolds(points_, *stroke, tool_.type);
  if (outcome.points) outcome.points = commit(std::move(*outcome.points));
  return outcome;
}

EditFeedback HoldEditSession::dragStart(QPointF n, QSizeF laidOut, double scale) {
  if (!tool_.marking || tool_.lassoOn()) return EditFeedback::none;
  const std::optional<int> i = hitIndex(points_, n, laidOut, scale);
  if (!i) return EditFeedback::none;
  draggedIndex_ = i;
  // A copy is moved during the drag, and points_ stays as it is until dragEnd commits, so a whole
  // drag is one undo step.
  draggedHold_ = points_[*i];
  return EditFeedback::mediumImpact;
}

void HoldEditSession::dragMove(QPointF p) {
  // The index is checked again on each call because the list may have become shorter since the
  // drag began.
  if (!draggedIndex_ || !draggedHold_ || *draggedIndex_ >= points_.size()) return;
  // Every move starts from the hold as it was when the drag began: an outline clamped at the photo's
  // edge on the way out gets its shape back when the hold comes back in.
  *draggedHold_ =
      points_[*draggedIndex_].copyWith({.x = std::clamp(p.x(), 0.0, 1.0), .y = std::clamp(p.y(), 0.0, 1.0)});
}

EditOutcome HoldEditSession::dragEnd() {
  const std::optional<int> index = std::exchange(draggedIndex_, std::nullopt);
  const std::optional<RoutePoint> moved = std::exchange(draggedHold_, std::nullopt);
  if (!index || !moved || *index >= points_.size()) return {};
  QList<RoutePoint> list = points_;
  list[*index] = *moved;
  return {commit(std::move(list)), EditFeedback::selectionClick};
}

// The list to draw: during a drag the moved copy stands in its hold's place, so the drawing order
// does not change.
QList<RoutePoint> HoldEditSession::displayPoints() const {
  if (!draggedIndex_ || !draggedHold_ || *draggedIndex_ >= points_.size()) return points_;
  QList<RoutePoint> list = points_;
  list[*draggedIndex_] = *draggedHold_;
  return list;
}

}  // namespace dorv::routes::editor
