// One Gaussian blur for images and alpha masks, and the blurred shadows of rounded rectangles and
// paths that cards and glows are drawn with.
#pragma once

#include <QColor>
#include <QGraphicsEffect>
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

// Paints the shadow that the filled path would cast (the path itself is not painted). Blurred once
// per shape, shadow and pixel ratio, then kept (a cache bounded by the bytes it holds).
void paintShadow(QPainter& painter, const QPainterPath& path, const Shadow& shadow);
// The same for a rounded rectangle, drawn as a nine-patch: the shadow of one small square with
// the corner is blurred once per radius, shadow and pixel ratio, and its edges are stretched to
// any size (a rectangle too small for that is blurred whole, once per size).
void paintShadow(QPainter& painter, const QRectF& rect, double radius, const Shadow& shadow);

// A widget's drop shadow as a graphics effect, for a widget of rounded-rectangle shape: the
// cached nine-patch above under the widget drawn straight (no offscreen copy of it, no blur per
// paint, as a drop-shadow effect would).
class RoundedShadowEffect final : public QGraphicsEffect {
 public:
  RoundedShadowEffect(double radius, Shadow shadow, QObject* parent = nullptr);
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  double radius_;
  Shadow shadow_;
};

// How many shadow images have been blurred in the process (for tests that count them).
int blurredShadows();

}  // namespace dorv::platform::ui
