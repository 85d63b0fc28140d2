/*
 * Converts holds between a photo and its crop, finds the box around them and moves one crop edge
 * within its limits. Both conversions hand their formula to mapPhoto, which applies it through
 * mapped to the holds of the chosen photo and copies the rest. The result of holdsBounds is what
 * dragCropEdge takes as needed, so a drag cannot cut into the holds.
 */
#include "features/routes/domain/photo_crop.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace dorv::routes {
namespace {

// Applies `map` to the hold's position and to its outline two numbers at a time; a trailing odd
// number has no partner and is dropped.
template <typename Map>
RoutePoint mapped(const RoutePoint& point, Map map) {
  // Starting from a copy carries over the fields that do not depend on the crop, such as type,
  // size and photo index.
  RoutePoint out = point;
  std::tie(out.x, out.y) = map(point.x, point.y);
  if (point.outline) {
    const QList<double>& in = *point.outline;
    QList<double> moved;
    moved.reserve(in.size() - in.size() % 2);
    for (qsizetype i = 0; i + 1 < in.size(); i += 2) {
      const auto [x, y] = map(in[i], in[i + 1]);
      moved.append(x);
      moved.append(y);
    }
    out.outline = std::move(moved);
  }
  return out;
}

template <typename Map>
QList<RoutePoint> mapPhoto(const QList<RoutePoint>& points, int photoIndex, Map map) {
  QList<RoutePoint> out;
  out.reserve(points.size());
  for (const RoutePoint& p : points) out.append(p.photoIndex == photoIndex ? mapped(p, map) : p);
  return out;
}

double intoCrop(double v, double low, double high) {
  const double span = high - low;
  // Written as a negation so that a NaN span is caught along with zero and reversed edges.
  if (!(span > 0)) return 0;
  // In a crop from 0.2 to 0.7, 0.5 becomes 0.3 / 0.5 = 0.6.
  return std::clamp((v - low) / span, 0.0, 1.0);
}

// std::clamp with a lower bound that rounding may have pushed a hair above the upper one.
double clampBetween(double v, double low, double high) { return std::clamp(v, std::min(low, high), high); }

}  // namespace

QList<RoutePoint> pointsToOriginal(const QList<RoutePoint>& points, int photoIndex, const CropRect& rect) {
  return mapPhoto(points, photoIndex, [&rect](double x, double y) {
    // The inverse of intoCrop: 0.6 in a crop from 0.2 to 0.7 returns to 0.5. A hold that was
    // clamped comes back on the crop's edge, so 0.1 returns as 0.2.
    return std::pair{x * (rect.r - rect.l) + rect.l, y * (rect.b - rect.t) + rect.t};
  });
}

QList<RoutePoint> pointsAfterCrop(const QList<RoutePoint>& points, int photoIndex, const CropRect& rect) {
  return mapPhoto(points, photoIndex, [&rect](double x, double y) {
    return std::pair{intoCrop(x, rect.l, rect.r), intoCrop(y, rect.t, rect.b)};
  });
}

std::optional<CropRect> holdsBounds(const QList<RoutePoint>& points, int photoIndex) {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  const auto take = [&](double x, double y) {
    // The first point sets all four bounds; the zeros they start with would otherwise count as a
    // hold in the corner.
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const RoutePoint& p : points) {
    if (p.photoIndex != photoIndex) continue;
    take(p.x, p.y);
    if (p.outline)
      for (qsizetype i = 0; i + 1 < p.outline->size(); i += 2) take(p.outline->at(i), p.outline->at(i + 1));
  }
  if (!any) return std::nullopt;
  const auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
  // Holds from 0.3 to 0.6 give 0.288 to 0.612, while a hold at 0.005 gives a lower bound of 0.
  return CropRect{clamp01(minX - kHoldsMargin), clamp01(minY - kHoldsMargin), clamp01(maxX + kHoldsMargin),
                  clamp01(maxY + kHoldsMargin)};
}

CropDrag dragCropEdge(const CropRect& rect, const std::optional<CropRect>& needed, CropSide side, double delta) {
  // The bounds of a normalised rectangle never cross: an upper bound is at least 0.1 above 0 and
  // the holds' bounds lie inside the photo, so std::clamp always gets low <= high.
  CropRect next = rect;
  double requested = 0, got = 0;
  switch (side) {
    case CropSide::left:
      requested = rect.l + delta;
      // Without holds 1.0 stands in, leaving the minimum span to decide. With holds starting at
      // 0.288, dragging from 0.1 by 0.3 asks for 0.4 and gets 0.288. An edge already past the
      // holds' bound is pulled back to it even by a delta of 0.
      got = next.l = clampBetween(requested, 0.0, std::min(needed ? needed->l : 1.0, rect.r - CropRect::kMinSpan));
      break;
    case CropSide::top:
      requested = rect.t + delta;
      got = next.t = clampBetween(requested, 0.0, std::min(needed ? needed->t : 1.0, rect.b - CropRect::kMinSpan));
      break;
    case CropSide::right:
      requested = rect.r + delta;
      // Mirrors the left edge: the holds and the minimum span now set the lower bound, and 0.0 is
      // the neutral value without holds.
      got = next.r = clampBetween(requested, std::max(needed ? needed->r : 0.0, rect.l + CropRect::kMinSpan), 1.0);
      break;
    case CropSide::bottom:
      requested = rect.b + delta;
      got = next.b = clampBetween(requested, std::max(needed ? needed->b : 0.0, rect.t + CropRect::kMinSpan), 1.0);
      break;
  }
  // Any limit counts here, the photo's border included, but only while there are holds.
  return CropDrag{next, needed.has_value() && std::abs(requested - got) > kHeldBackTolerance};
}

}  // namespace dorv::routes
