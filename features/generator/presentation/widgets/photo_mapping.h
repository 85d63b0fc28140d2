// Normalized photo coordinates (0..1 across the photo's width and height, origin top left) to
// points of the zoomed canvas and back: the zoom view's transformation at the moment of painting
// and the rectangle the photo is laid out in before zoom and pan. A value, built anew each frame.
//
//   const PhotoMapping mapping{PhotoMapping::viewMatrix(canvas->scale(), canvas->translation()), photoRect};
//   const QPointF onScreen = mapping.toScreen(hold.x, hold.y);
#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>

namespace dorv::generator {

struct PhotoMapping {
  QMatrix4x4 matrix;  // content -> screen (zoom and pan)
  QRectF photoRect;   // in the untransformed content

  // The matrix of a view that scales by `scale` (on every axis) and then translates.
  static QMatrix4x4 viewMatrix(double scale, QPointF translation);

  QPointF toScreen(double x, double y) const;
  // Through the inverse matrix (the identity when it cannot be inverted); not clamped.
  QPointF toNormalized(QPointF screen) const;
  // The largest axis scale of the matrix.
  double scale() const;
};

}  // namespace dorv::generator
