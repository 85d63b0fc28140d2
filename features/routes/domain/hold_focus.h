// The region of a photo that a route's holds occupy, and how to place the photo so that this
// region fills a box (the framed route photos and the square thumbnails of route cards).
// Rectangles are normalised to the photo (0..1 across its width and down its height); a photo's
// aspect is its width over its height.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace dorv::routes {

// The bounds of the holds (and their outlines) on the photo, grown by 1.4 and kept within
// 0.3..1 each way; none without a usable point on that photo (non-finite ones are skipped).
std::optional<QRectF> holdFocusRect(const QList<RoutePoint>& points, int photoIndex = 0);
// The shape of the region on the real photo, within 0.8..1.8; the photo aspect when unusable.
double focusBoxAspect(const QRectF& rect, double photoAspect);
// The region grown in one direction to the box's shape (at most the whole photo), kept inside.
QRectF fitFocusToBox(const QRectF& rect, double photoAspect, double boxAspect);
// Where the whole photo is drawn, in the box's coordinates, so that the region's centre sits in
// the middle of the box and the region covers it.
QRectF focusedImageRect(QSizeF box, const QRectF& rect, double photoAspect);
// The decode width of a zoomed thumbnail: cacheWidth / fitted width, within cacheWidth..1100.
int focusedDecodeWidth(int cacheWidth, double fittedWidth);

namespace detail {
// A w x h rectangle centred on (cx, cy) where it fits, shifted back into the photo where not.
QRectF inside(double cx, double cy, double w, double h);
}  // namespace detail

}  // namespace dorv::routes
