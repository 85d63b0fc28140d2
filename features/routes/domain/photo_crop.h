// The arithmetic of cropping a route photo: moving marked holds between the full photo and its
// crop, the box a crop has to keep around the holds, and one edge drag of the crop screen. Plain
// functions over values; hold lists are never changed in place.
//
//   const QList<RoutePoint> moved = pointsAfterCrop(points, photoIndex, chosen);
//   const QList<RoutePoint> back = pointsToOriginal(moved, photoIndex, chosen);   // the same holds
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QList>

#include <optional>

namespace dorv::routes {

// The margin around the holds that a crop keeps, as a fraction of the photo's width or height.
inline constexpr double kHoldsMargin = 0.012;
// How far a drag may be held back before the crop screen shows it (rounding is not held back).
inline constexpr double kHeldBackTolerance = 0.002;

// The holds of photo `photoIndex` moved from the crop's coordinates into the full photo's; other
// holds are copied as they are. No clamping: every point of a crop lies inside the photo.
QList<RoutePoint> pointsToOriginal(const QList<RoutePoint>& points, int photoIndex, const CropRect& rect);
// The holds of photo `photoIndex` moved from the full photo's coordinates into the crop and
// clamped to 0..1, so a hold outside the crop ends on its border instead of being dropped. An
// edge pair that is not apart (a rectangle nobody normalised) puts those coordinates at 0 rather
// than dividing by zero.
QList<RoutePoint> pointsAfterCrop(const QList<RoutePoint>& points, int photoIndex, const CropRect& rect);
// The rectangle a crop of photo `photoIndex` has to contain to keep its holds and their outlines,
// with kHoldsMargin on every side and clamped to the photo; none when the photo has no holds.
std::optional<CropRect> holdsBounds(const QList<RoutePoint>& points, int photoIndex);

// The four edges, in the order the crop screen lays out and stacks them.
enum class CropSide { left, top, right, bottom };

struct CropDrag {
  CropRect rect;
  // The drag asked for more than the rules allow while the photo has holds.
  bool heldBack = false;
};

// Moves one edge of `rect` by `delta` (a fraction of the photo's size on that edge's axis): the
// crop stays inside the photo, at least CropRect::kMinSpan wide and high, and never cuts into
// `needed` (the holds' bounds, none without holds). `rect` has to be normalised.
CropDrag dragCropEdge(const CropRect& rect, const std::optional<CropRect>& needed, CropSide side, double delta);

}  // namespace dorv::routes
