#include "features/routes/presentation/editor/hold_overlay_painters.h"

#include "features/routes/domain/hold_marks.h"
#include "features/routes/domain/hold_colours.h"
#include "platform/ui/blur.h"

#include <QCache>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <functional>

namespace dorv::routes::editor {
namespace {

using Draw = std::function<void(QPainter&)>;

// Large enough for any window at any zoom of the viewer; beyond it a layer is cut to the view.
constexpr int kMaxLayerSide = 8192;

thread_local OverlayLayerStats layerStats;
// The blurred marker pictures, by geometry, colour, blur and zoom; at most 8 MB.
thread_local QCache<QString, QImage> markerLayers(8 * 1024 * 1024);

// The colour with its own alpha scaled by `opacity`.
QColor scaledOpacity(QColor c, double opacity) {
  c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * c.alphaF()));
  return c;
}

double deviceScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// What the painter adds to its world transform on the way to the device's pixels: the screen's
// pixel ratio and, for a widget painted into its window's backing store or through
// QWidget::render, the widget's offset in that window. An identity world transform keeps it, so
// pictures placed in device pixels are drawn through its inverse.
QTransform beyondWorld(const QPainter& p) { return p.worldTransform().inverted() * p.deviceTransform(); }

// Draws `image` over `deviceRect`, given in the device's own pixels.
void drawInDevicePixels(QPainter& p, const QRectF& deviceRect, const QImage& image, bool smooth) {
  p.save();
  p.setWorldTransform(beyondWorld(p).inverted());
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.drawImage(deviceRect, image);
  p.restore();
}

// What of the painter's device can show, in device pixels: its own bounds, the painter's clip and
// the engine's system clip (a widget's update region).
QRectF visibleDeviceArea(QPainter& p) {
  QRectF area(-kMaxLayerSide, -kMaxLayerSide, 3.0 * kMaxLayerSide, 3.0 * kMaxLayerSide);
  if (const QPaintDevice* device = p.device())
    area &= beyondWorld(p).mapRect(QRectF(0, 0, device->width(), device->height()));
  if (p.hasClipping()) area &= p.deviceTransform().mapRect(p.clipBoundingRect());
  if (QPaintEngine* engine = p.paintEngine()) {
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) area &= QRectF(system.boundingRect());
  }
  return area;
}

// How much coarser than the device a blurred layer may be made: a blur keeps no detail finer than
// a fraction of its sigma, so from 2.5 pixels of sigma it is drawn and blurred at half the
// resolution, from 8 at a quarter (at least 1.25 and 2 pixels of sigma remain), and scaled up
// smoothly: a quarter of the pixels or less to blur, and the same soft edge.
int reductionFor(double deviceSigma) { return deviceSigma >= 8 ? 4 : deviceSigma >= 2.5 ? 2 : 1; }

// Draws `draw` into an off-screen layer over `bounds` (logical pixels, grown by the blur's
// reach), blurs it with the toolkit's Gaussian blur, lets `erase` clear parts of it, and
// composites it. The layer is at the device's resolution (coarser for wide blurs) and covers only
// what can show, plus the blur's reach, so a hold far outside a zoomed view costs nothing.
void paintLayer(QPainter& p, const QRectF& bounds, double sigma, const Draw& draw, const Draw& erase = {}) {
  const QTransform device = p.deviceTransform();
  const double scale = deviceScale(device);
  if (!(scale > 0)) return;
  const double reach = sigma > 0 ? std::ceil(sigma * 3) + 1 : 1;
  const QRectF wanted = device.mapRect(bounds.adjusted(-reach, -reach, reach, reach));
  const double deviceReach = reach * scale;
  const QRectF visible = visibleDeviceArea(p).adjusted(-deviceReach, -deviceReach, deviceReach, deviceReach);
  QRect area = (wanted & visible).toAlignedRect();
  if (area.isEmpty()) return;
  area.setWidth(std::min(area.width(), kMaxLayerSide));
  area.setHeight(std::min(area.height(), kMaxLayerSide));
  const int reduce = reductionFor(sigma * scale);
  const QSize size((area.width() + reduce - 1) / reduce, (area.height() + reduce - 1) / reduce);
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  ++layerStats.layers;
  layerStats.bytes += layer.sizeInBytes();
  layerStats.largestBytes = std::max(layerStats.largestBytes, qint64(layer.sizeInBytes()));
  const QTransform toLayer =
      device * QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(1.0 / reduce, 1.0 / reduce);
  {
    QPainter q(&layer);
    q.setRenderHint(QPainter::Antialiasing);
    q.setTransform(toLayer);
    draw(q);
  }
  if (sigma > 0)
    layer = platform::ui::gaussianBlur(layer, sigma * scale / reduce, platform::ui::BlurEdges::Transparent);
  if (erase) {
    QPainter q(&layer);
    q.setRenderHint(QPainter::Antialiasing);
    q.setTransform(toLayer);
    q.setCompositionMode(QPainter::CompositionMode_Clear);
    erase(q);
  }
  drawInDevicePixels(p, QRectF(QPointF(area.topLeft()), QSizeF(size * reduce)), layer, true);
}

QPainterPath circle(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

void fillBlurred(QPainter& p, const QPainterPath& shape, const QColor& colour, double sigma) {
  paintLayer(p, shape.boundingRect(), sigma, [&](QPainter& q) { q.fillPath(shape, colour); });
}

void strokeBlurred(QPainter& p, const QPainterPath& shape, const QColor& colour, double width, double sigma) {
  paintLayer(p, shape.boundingRect().adjusted(-width, -width, width, width), sigma,
             [&](QPainter& q) { q.strokePath(shape, QPen(colour, width)); });
}

// The blurred disc or ring of a marker: every marker of a size casts the same shadow, so the
// blurred picture is made once per size, colour, zoom and quarter-pixel position and reused.
// `width` 0 fills the circle. A rotated or skewed painter takes the general path.
void blurredCircle(QPainter& p, QPointF centre, double radius, double width, const QColor& colour, double sigma) {
  const QTransform device = p.deviceTransform();
  const bool axisAligned = device.type() <= QTransform::TxScale && std::abs(device.m11() - device.m22()) < 1e-9;
  const double scale = device.m11();
  if (!axisAligned || !(scale > 0)) {
    if (width > 0)
      strokeBlurred(p, circle(centre, radius), colour, width, sigma);
    else
      fillBlurred(p, circle(centre, radius), colour, sigma);
    return;
  }
  const double reach = std::ceil(sigma * 3) + 1 + width;
  const QPointF at = device.map(centre);
  const QPointF whole(std::floor(at.x()), std::floor(at.y()));
  const QPointF quarter(std::round((at.x() - whole.x()) * 4) / 4, std::round((at.y() - whole.y()) * 4) / 4);
  const int pad = int(std::ceil((radius + reach) * scale)) + 1;
  // The layer must not cost more than what it saves: beyond this a marker is drawn directly.
  constexpr int kMaxCachedSide = 1024;
  if (2 * pad + 2 > kMaxCachedSide) {
    if (width > 0)
      strokeBlurred(p, circle(centre, radius), colour, width, sigma);
    else
      fillBlurred(p, circle(centre, radius), colour, sigma);
    return;
  }
  // Quarter pixels and hundredths are exact enough for a key: nothing here is finer than that.
  const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                          .arg(qRound64(radius * 100))
                          .arg(qRound64(width * 100))
                          .arg(colour.rgba())
                          .arg(qRound64(sigma * 100))
                          .arg(qRound64(scale * 1000))
                          .arg(quarter.x())
                          .arg(quarter.y());
  const int reduce = reductionFor(sigma * scale);
  const int side = (2 * pad + 2 + reduce - 1) / reduce;
  QCache<QString, QImage>& cache = markerLayers;
  QImage* layer = cache.object(key);
  if (!layer) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ++layerStats.layers;
    layerStats.bytes += image.sizeInBytes();
    layerStats.largestBytes = std::max(layerStats.largestBytes, qint64(image.sizeInBytes()));
    {
      QPainter q(&image);
      q.setRenderHint(QPainter::Antialiasing);
      q.scale(1.0 / reduce, 1.0 / reduce);
      const QPointF c(pad + quarter.x(), pad + quarter.y());
      const QPainterPath path = circle(c, radius * scale);
      if (width > 0)
        q.strokePath(path, QPen(colour, width * scale));
      else
        q.fillPath(path, colour);
    }
    if (sigma > 0)
      image = platform::ui::gaussianBlur(image, sigma * scale / reduce, platform::ui::BlurEdges::Transparent);
    layer = new QImage(std::move(image));
    if (!cache.insert(key, layer, int(std::min<qint64>(layer->sizeInBytes(), 8 * 1024 * 1024)))) return;
    layer = cache.object(key);
    if (!layer) return;
  }
  drawInDevicePixels(p, QRectF(whole - QPointF(pad, pad), QSizeF(side * reduce, side * reduce)), *layer, reduce > 1);
}

void strokeRing(QPainter& p, const QPainterPath& shape, const QColor& colour, double width) {
  p.strokePath(shape, QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QPointF centreOf(const RoutePoint& point, QSizeF size) { return {point.x * size.width(), point.y * size.height()}; }

}  // namespace

OverlayLayerStats overlayLayerStats() { return layerStats; }
void resetOverlayLayerStats() {
  layerStats = {};
  markerLayers.clear();
}

std::optional<QPainterPath> holdOutlinePath(const RoutePoint& point, QSizeF size) {
  if (!point.outline || point.outline->size() < RoutePoint::kMinOutlineNumbers) return std::nullopt;
  const QList<double>& o = *point.outline;
  const qsizetype n = o.size() / 2;
  auto at = [&](qsizetype i) {
    const qsizetype k = i % n;
    return QPointF(o[2 * k] * size.width(), o[2 * k + 1] * size.height());
  };
  QPainterPath path;
  path.moveTo((at(0) + at(1)) / 2);
  for (qsizetype i = 1; i <= n; ++i) path.quadTo(at(i), (at(i) + at(i + 1)) / 2);
  path.closeSubpath();
  return path;
}

std::optional<QPainterPath> growPath(const std::optional<QPainterPath>& path, double factor) {
  if (!path || factor == 1) return path;
  const QPointF c = path->boundingRect().center();
  QTransform t;
  t.translate(c.x(), c.y());
  t.scale(factor, factor);
  t.translate(-c.x(), -c.y());
  return t.map(*path);
}

void HoldOverlayPainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const RoutePoint& point : points) {
    const QPointF c = centreOf(point, size);
    const QColor colour = holdTypeColour(point.type);
    const double r = holdSizeFactor(point.size) * radius;
    const double k = holdStrokeFactor(point.size);
    const QColor shadow = scaledOpacity(Qt::black, shadowOpacity);
    if (const auto path = holdOutlinePath(point, size)) {
      strokeBlurred(p, path->translated(0, 1), shadow, 3, k * shadowBlur);
      p.fillPath(*path, scaledOpacity(colour, fillOpacity));
      strokeRing(p, *path, colour, k * strokeWidth);
    } else {
      blurredCircle(p, c + QPointF(0, 1), r + 1, 0, shadow, k * shadowBlur);
      p.fillPath(circle(c, r), scaledOpacity(colour, fillOpacity));
      strokeRing(p, circle(c, r), colour, k * strokeWidth);
    }
  }
  p.restore();
}

bool HoldOverlayPainter::shouldRepaint(const HoldOverlayPainter& old) const {
  return !sameList(points, old.points) || radius != old.radius || strokeWidth != old.strokeWidth ||
         shadowBlur != old.shadowBlur || shadowOpacity != old.shadowOpacity;
}

void ReadOnlyHoldOverlayPainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor white(255, 255, 255);
  const QColor feetInk = QColor::fromRgba(kFeetInkRgb);
  for (const RoutePoint& point : points) {
    const QPointF c = centreOf(point, size);
    const QColor colour = holdTypeColour(point.type);
    const bool feet = point.type == HoldType::feet;
    const std::optional<QPainterPath> path = growPath(holdOutlinePath(point, size), grow);
    const double k = holdStrokeFactor(point.size);
    const double s = k * strokeWidth;
    const double w = holdSizeFactor(point.size) * radius * grow;
    const QPainterPath shape = path ? *path : circle(c, w);
    if (glow && !feet) {
      // Only the outside of the edge glows: the blurred stroke is erased inside the hold.
      const double width = 3.2 * s;
      paintLayer(
          p, shape.boundingRect().adjusted(-width, -width, width, width), 2.6 * s,
          [&](QPainter& q) { q.strokePath(shape, QPen(scaledOpacity(colour, 0.38), width)); },
          [&](QPainter& q) { q.fillPath(shape, Qt::black); });
    }
    if (!path) {
      if (feet) {
        if (glow)
          blurredCircle(p, c, w + 2, 3, scaledOpacity(white, 0.75), 3);
        else
          blurredCircle(p, c, w + 2, 0, scaledOpacity(white, 0.75), 4);
      } else if (!glow) {
        blurredCircle(p, c + QPointF(0, 1), w + 1, 0, scaledOpacity(Qt::black, 0.22), 3 * k);
      }
      if (!glow) p.fillPath(shape, scaledOpacity(colour, fillOpacity));
      strokeRing(p, shape, feet ? feetInk : colour, feet ? 1.4 * s : s);
    } else {
      if (feet)
        strokeBlurred(p, shape, scaledOpacity(white, 0.75), 4, 4);
      else
        strokeBlurred(p, shape.translated(0, 1), scaledOpacity(Qt::black, 0.22), 3, 3 * k);
      if (!glow) p.fillPath(shape, scaledOpacity(colour, fillOpacity));
      strokeRing(p, shape, feet ? feetInk : colour, feet ? 1.4 * s : s);
    }
  }
  p.restore();
}

bool ReadOnlyHoldOverlayPainter::shouldRepaint(const ReadOnlyHoldOverlayPainter& old) const {
  return !sameList(points, old.points) || grow != old.grow || glow != old.glow;
}

void FocusDimPainter::paint(QPainter& p, QSizeF size) const {
  if (!(dim > 0)) return;
  const QRectF canvas(QPointF(0, 0), size);
  paintLayer(
      p, canvas, 0,
      [&](QPainter& q) {
        q.setClipRect(canvas, Qt::IntersectClip);
        q.fillRect(canvas, scaledOpacity(Qt::black, dim));
      },
      [&](QPainter& q) {
        for (const RoutePoint& point : points) {
          if (const auto path = growPath(holdOutlinePath(point, size), grow))
            q.fillPath(*path, Qt::black);
          else
            q.fillPath(circle(centreOf(point, size), holdSizeFactor(point.size) * radius * grow), Qt::black);
        }
      });
}

bool FocusDimPainter::shouldRepaint(const FocusDimPainter& old) const {
  return !sameList(points, old.points) || dim != old.dim || radius != old.radius;
}

}  // namespace dorv::routes::editor
