// One Gaussian blur for images and alpha masks, and the blurred shadows of rounded rectangles and
// paths that cards and glows are drawn with.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;
class QPainterPath;
class QRectF;

namespace dorv::platform::ui {

enum class BlurEdges {
  Transparent,  // outside the image counts as transparent (shadows, glows)
  Mirrored,     // outside the image mirrors it (blurring a photo keeps its edges)
};

// A blur of the given standard deviation in pixels; sigma <= 0 returns the image unchanged.
// The result has the same size; an Alpha8 mask gives an Alpha8 mask, anything else premultiplied
// ARGB32.
QImage gaussianBlur(const QImage& image, double sigma, BlurEdges edges = BlurEdges::Transparent);

// The usual "blur radius" of a shadow as a standard deviation.
inline double sigmaForBlurRadius(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0; }

struct Shadow {
  QColor colour{0, 0, 0, 64};
  QPointF offset;
  double blurRadius = 10;
  double spread = 0;
};

// Paints the shadow that the filled path would cast (the path itself is not painted).
void paintShadow(QPainter& painter, const QPainterPath& path, const Shadow& shadow);
// The same for a rounded rectangle; repeated sizes come from a cache.
void paintShadow(QPainter& painter, const QRectF& rect, double radius, const Shadow& shadow);

}  // namespace dorv::platform::ui
