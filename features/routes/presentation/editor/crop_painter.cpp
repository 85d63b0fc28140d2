/*
 * Works out where the photo and its crop lie on the stage, then paints the shade, guide lines and
 * outline there. The band and knob functions take the crop rectangle that cropStageGeometry
 * computes, so what is drawn and what is dragged share one set of coordinates.
 */
#include "features/routes/presentation/editor/crop_painter.h"

#include <QPainter>

#include <algorithm>

namespace dorv::routes::editor {

// The tighter side sets the scale. An 800 x 400 photo in a 456 x 656 space allows 0.5 across and
// 1.5 down, so k is 0.5 and the photo is 400 x 200 at (28, 228). An l of 0.25 then puts the crop's
// left edge at 128. A photo without size gives empty rectangles, and a space smaller than the
// insets gives k = 0 instead of a negative size.
CropStageGeometry cropStageGeometry(QSizeF space, QSizeF photoPixels, const CropRect& rect) {
  CropStageGeometry g;
  if (photoPixels.width() <= 0 || photoPixels.height() <= 0) return g;
  const double k = std::max(0.0, std::min((space.width() - 2 * kCropStageInset) / photoPixels.width(),
                                          (space.height() - 2 * kCropStageInset) / photoPixels.height()));
  const double w = photoPixels.width() * k, h = photoPixels.height() * k;
  g.photo = QRectF((space.width() - w) / 2, (space.height() - h) / 2, w, h);
  g.crop = QRectF(QPointF(g.photo.left() + rect.l * w, g.photo.top() + rect.t * h),
                  QPointF(g.photo.left() + rect.r * w, g.photo.top() + rect.b * h));
  return g;
}

// Half the band lies outside the crop: an edge at x = 100 is covered from 85 to 115. Neighbouring
// bands overlap just inside their shared corner.
QRectF cropBandRect(CropSide side, const QRectF& crop) {
  const double half = kCropBandThickness / 2;
  switch (side) {
    case CropSide::left:
      return QRectF(crop.left() - half, crop.top(), kCropBandThickness, crop.height());
    case CropSide::top:
      return QRectF(crop.left(), crop.top() - half, crop.width(), kCropBandThickness);
    case CropSide::right:
      return QRectF(crop.right() - half, crop.top(), kCropBandThickness, crop.height());
    case CropSide::bottom:
      return QRectF(crop.left(), crop.bottom() - half, crop.width(), kCropBandThickness);
  }
  return {};
}

// For a crop from x = 100 to 140, the left knob would sit at 126 and the right one at 114; the
// limits put both at 120, so they do not cross.
QPointF cropKnobCentre(CropSide side, const QRectF& crop) {
  const QPointF c = crop.center();
  switch (side) {
    case CropSide::left:
      return {std::min(crop.left() + kCropKnobInset, c.x()), c.y()};
    case CropSide::top:
      return {c.x(), std::min(crop.top() + kCropKnobInset, c.y())};
    case CropSide::right:
      return {std::max(crop.right() - kCropKnobInset, c.x()), c.y()};
    case CropSide::bottom:
      return {c.x(), std::max(crop.bottom() - kCropKnobInset, c.y())};
  }
  return c;
}

void CropPainter::paint(QPainter& p) const {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, qRound(0.62 * 255)));
  // Above and below the crop as wide as the photo, beside it as tall as the crop: no overlap, so
  // the shade is even.
  p.drawRect(QRectF(QPointF(photo.left(), photo.top()), QPointF(photo.right(), crop.top())));
  p.drawRect(QRectF(QPointF(photo.left(), crop.bottom()), QPointF(photo.right(), photo.bottom())));
  p.drawRect(QRectF(QPointF(photo.left(), crop.top()), QPointF(crop.left(), crop.bottom())));
  p.drawRect(QRectF(QPointF(crop.right(), crop.top()), QPointF(photo.right(), crop.bottom())));

  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, qRound(0.28 * 255)), 1));
  for (const double f : {1.0 / 3, 2.0 / 3}) {
    const double x = crop.left() + crop.width() * f, y = crop.top() + crop.height() * f;
    p.drawLine(QPointF(x, crop.top()), QPointF(x, crop.bottom()));
    p.drawLine(QPointF(crop.left(), y), QPointF(crop.right(), y));
  }
  p.setPen(QPen(heldBack ? QColor::fromRgba(kCropHeldBackColour) : QColor(Qt::white), 2));
  // Drawn last, over the ends of the guide lines. The 2 px pen is centred on the edge, with 1 px
  // on either side.
  p.drawRect(crop);
  p.restore();
}

}  // namespace dorv::routes::editor
