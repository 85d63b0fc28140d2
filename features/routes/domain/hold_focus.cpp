/*
 * Turns the holds of one photo into a region and then into the position at which the photo is
 * drawn. The region from holdFocusRect can give a box its shape through focusBoxAspect, be
 * stretched to a given box by fitFocusToBox, and be placed by focusedImageRect. These are pure
 * calculations that keep no state between calls.
 */
#include "features/routes/domain/hold_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorv::routes {

namespace {
constexpr double kGrow = 1.4;
constexpr double kMinSide = 0.3;
constexpr int kMaxDecodeWidth = 1100;
bool usable(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

// The upper bounds are floored at 0 because std::clamp needs low <= high even if w or h exceeds 1.
// With cx 0.1 and w 0.3 the left edge would be -0.05; it becomes 0 and the width stays 0.3.
QRectF detail::inside(double cx, double cy, double w, double h) {
  const double left = std::clamp(cx - w / 2, 0.0, std::max(0.0, 1 - w));
  const double top = std::clamp(cy - h / 2, 0.0, std::max(0.0, 1 - h));
  return QRectF(QPointF(left, top), QPointF(left + w, top + h));
}

std::optional<QRectF> holdFocusRect(const QList<RoutePoint>& points, int photoIndex) {
  // Inverted infinities let the first usable point set all four bounds.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  bool any = false;
  auto take = [&](double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    any = true;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const RoutePoint& p : points) {
    if (p.photoIndex != photoIndex) continue;
    take(p.x, p.y);
    if (p.outline)
      for (qsizetype i = 0; i + 1 < p.outline->size(); i += 2) take((*p.outline)[i], (*p.outline)[i + 1]);
  }
  if (!any) return std::nullopt;
  // A lone hold has no extent and gets the minimum side 0.3; holds spanning 0.2 to 0.7 get 0.5 *
  // 1.4 = 0.7.
  const double w = std::clamp((maxX - minX) * kGrow, kMinSide, 1.0);
  const double h = std::clamp((maxY - minY) * kGrow, kMinSide, 1.0);
  return detail::inside((minX + maxX) / 2, (minY + maxY) / 2, w, h);
}

double focusBoxAspect(const QRectF& rect, double photoAspect) {
  const double v = rect.width() * photoAspect / rect.height();
  if (!usable(v)) return photoAspect;
  return std::clamp(v, 0.8, 1.8);
}

QRectF fitFocusToBox(const QRectF& rect, double photoAspect, double boxAspect) {
  if (!usable(photoAspect) || !usable(boxAspect)) return rect;
  double fw = rect.width() * photoAspect;
  double fh = rect.height();
  // Only the side that is too short grows, so no hold is cut off. Region 0.3 x 0.6 on a photo of
  // aspect 1.5 measures 0.45 x 0.6; for a square box fw becomes 0.6, a normalised width of 0.4.
  if (fw / fh >= boxAspect)
    fh = fw / boxAspect;
  else
    fw = boxAspect * fh;
  const double w = std::min(fw / photoAspect, 1.0);
  fh = std::min(fh, 1.0);
  const QPointF c = rect.center();
  return detail::inside(c.x(), c.y(), w, fh);
}

QRectF focusedImageRect(QSizeF box, const QRectF& rect, double photoAspect) {
  // The scale s is the drawn height of the whole photo. Taking the larger ratio covers the box
  // both ways; the smaller one would leave a gap.
  const double s = std::max(box.width() / (rect.width() * photoAspect), box.height() / rect.height());
  const QPointF c = rect.center();
  return QRectF(box.width() / 2 - photoAspect * s * c.x(), box.height() / 2 - s * c.y(), photoAspect * s, s);
}

int focusedDecodeWidth(int cacheWidth, double fittedWidth) {
  // With cacheWidth 300, a fitted width of 0.5 asks for 600, while 0.2 asks for 1500 and is held
  // to 1100.
  const double wanted = fittedWidth > 0 ? cacheWidth / fittedWidth : double(kMaxDecodeWidth);
  return int(std::round(std::clamp(wanted, double(cacheWidth), double(std::max(cacheWidth, kMaxDecodeWidth)))));
}

}  // namespace dorv::routes
