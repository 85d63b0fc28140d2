/*
 * Carries points between photo fractions and the zoomed canvas: the photo rectangle places a
 * fraction in the content, then the matrix places the content on the screen, and the way back
 * undoes the two in reverse order.
 */
#include "features/generator/presentation/widgets/photo_mapping.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace dorv::generator {

QMatrix4x4 PhotoMapping::viewMatrix(double scale, QPointF translation) {
  QMatrix4x4 m;
  // The scale is applied to a point before the shift: scale 2 with translation (10, 0) takes x = 5
  // to 20.
  m.translate(float(translation.x()), float(translation.y()));
  m.scale(float(scale));
  return m;
}

QPointF PhotoMapping::toScreen(double x, double y) const {
  const QPointF content(photoRect.left() + x * photoRect.width(), photoRect.top() + y * photoRect.height());
  return matrix.map(content);
}

QPointF PhotoMapping::toNormalized(QPointF screen) const {
  bool invertible = false;
  QMatrix4x4 inverse = matrix.inverted(&invertible);
  if (!invertible) inverse = QMatrix4x4();
  const QPointF q = inverse.map(screen);
  const double w = photoRect.width(), h = photoRect.height();
  // A photo rectangle without width or height yields 0 on that axis instead of a division by zero.
  return {w != 0 ? (q.x() - photoRect.left()) / w : 0.0, h != 0 ? (q.y() - photoRect.top()) / h : 0.0};
}

double PhotoMapping::scale() const {
  double largest = 0;
  for (int column = 0; column < 3; ++column) {
    const QVector4D c = matrix.column(column);
    largest = std::max(largest, double(c.x()) * c.x() + double(c.y()) * c.y() + double(c.z()) * c.z());
  }
  return std::sqrt(largest);
}

}  // namespace dorv::generator
