/*
 * Draws a route on its photo: a photo widget shows the picture with its holds, and a transparent
 * overlay above it shows the corridor band and the jump. The inputs, the two watched settings and
 * the chosen view all meet in apply(), which decides the layers, hands the photo its share and
 * asks the overlay to repaint. Photo and overlay must keep the same geometry and content
 * transform, or the drawings slide off the holds. The last function builds the zoomable
 * arrangement, in which the zoom view feeds its transform to the photo widget. The path and zone
 * painters are independent of that widget.
 */
#include "features/generator/presentation/widgets/route_photo.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/photo_look/photo_look_notifier.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "features/generator/presentation/generator_style.h"
#include "platform/ui/blur.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::generator {

using core::PhotoView;

namespace {

double span(QPointF v) { return std::hypot(v.x(), v.y()); }

QPen roundPen(QColor colour, double width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QPolygonF scaledPolygon(const QList<QPointF>& points, QSizeF size) {
  QPolygonF poly;
  for (const QPointF& p : points) poly.append(QPointF(p.x() * size.width(), p.y() * size.height()));
  return poly;
}

// Reads a flat x, y, x, y list; a trailing x without its y is dropped.
QList<QPointF> pairsOf(const Polygon& flat) {
  QList<QPointF> points;
  for (qsizetype i = 0; i + 1 < flat.size(); i += 2) points.append(QPointF(flat[i], flat[i + 1]));
  return points;
}

// A line is stored as two offsets on opposite photo edges: a vertical one by its x at the top and
// at the bottom, any other by its y at the left and at the right edge.
std::pair<QPointF, QPointF> lineEnds(const ZoneLine& line) {
  if (line.vertical) return {QPointF(line.left, 0), QPointF(line.right, 1)};
  return {QPointF(0, line.left), QPointF(1, line.right)};
}

}  // namespace

// ---- Layers ----

double RoutePhotoLayers::dimOf(PhotoView view) { return core::PhotoViewX::dimPercent(view) / 100.0; }

// The dim decides most of it: without dim there is no veil, no band and no detailed jump. For
// example, a dimmed view other than the plain one with insights off hides the band and reduces the
// jump to its hint, while focus without any holds falls back to the plain veil, since there would
// be nothing to bring out.
RoutePhotoLayers RoutePhotoLayers::of(PhotoView view, bool focus, bool insights, bool hasHolds, bool hasBand,
                                      bool hasDyno) {
  RoutePhotoLayers l;
  const double a = dimOf(view);
  const bool focusDim = focus && a > 0 && hasHolds;
  if (a > 0) {
    l.dim = a;
    l.veil = focusDim ? Veil::focus : Veil::plain;
  }
  l.band = a > 0 && hasBand && insights;
  l.holds = hasHolds && view != PhotoView::plain;
  l.holdEmphasis = l.holds && focusDim;
  if (hasDyno && view != PhotoView::plain) l.dyno = insights && a > 0 ? Dyno::detailed : Dyno::hint;
  return l;
}

// ---- Painters ----

void DynoPainter::paintHint(QPainter& painter, QPointF a, QPointF b, double u) {
  const double ab = span(b - a);
  // Hands this close together have no useful direction, and the division below would fail at zero.
  if (ab < 4) return;
  const QPointF e = (b - a) / ab, n(-e.y(), e.x());
  // The arrow starts and stops 1.4 units short of the two points, leaving the holds themselves
  // uncovered.
  const QPointF s = a + 1.4 * u * e, end = b - 1.4 * u * e;
  const double d = span(end - s);
  const auto figure = [&](const QPen& pen) {
    painter.setPen(pen);
    // Dashes of 9 with gaps of 6, the last cut at the arrow's end: a length of 35 gives 0 to 9, 15
    // to 24 and 30 to 35.
    for (double c = 0; c < d; c += 15) painter.drawLine(s + c * e, s + std::min(c + 9, d) * e);
    painter.drawLine(end, end - 1.1 * u * e + 0.7 * u * n);
    painter.drawLine(end, end - 1.1 * u * e - 0.7 * u * n);
  };
  // The same figure is drawn twice, a wide dark one under a narrower white one, so it stays
  // readable on bright and dark walls.
  figure(roundPen(core::withOpacity(QColor(Qt::black), 0.35), 4.5));
  figure(roundPen(core::withOpacity(QColor(Qt::white), 0.92), 2.4));

  QFont font = painter.font();
  font.setPixelSize(10);
  font.setWeight(QFont::Black);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  const QString label = QStringLiteral("DYNO");
  const QFontMetricsF metrics(font);
  const QPointF centre = (s + end) / 2 + 1.2 * u * n;
  // Text is placed by its baseline, so half the difference of ascent and descent moves the
  // letters' middle onto the chosen centre.
  const QPointF origin(centre.x() - metrics.horizontalAdvance(label) / 2,
                       centre.y() + (metrics.ascent() - metrics.descent()) / 2);
  QPainterPath text;
  text.addText(origin, font, label);
  platform::ui::paintShadow(painter, text,
                            platform::ui::Shadow{core::withOpacity(QColor(Qt::black), 0.54), QPointF(), 3, 0});
  painter.fillPath(text, Qt::white);
}

void DynoPainter::paint(QPainter& painter, QSizeF size) const {
  if (!dyno) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // All sizes follow the photo's shorter side: at 400 x 600 the unit is 12, which makes the rings'
  // radius 18.
  const double u = 0.03 * std::min(size.width(), size.height());
  const auto px = [size](QPointF p) { return QPointF(p.x() * size.width(), p.y() * size.height()); };
  const QPointF a = px(dyno->from), b = px(dyno->to);
  if (!detailed) {
    paintHint(painter, a, b, u);
    painter.restore();
    return;
  }
  const QPen hand = roundPen(QColor::fromRgba(kDynoHand), 3.5);
  painter.setPen(hand);
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(a, b);
  const double ab = span(b - a);
  if (ab > 1) {
    const QPointF e = (b - a) / ab, n(-e.y(), e.x());
    // The tip stops 1.2 units before the target, just inside its ring of radius 1.5, so the
    // arrowhead crosses the ring's edge.
    const QPointF tip = b - 1.2 * u * e, wing = tip - 1.3 * u * e;
    painter.drawLine(tip, wing + 0.8 * u * n);
    painter.drawLine(tip, wing - 0.8 * u * n);
  }
  const double r = 1.5 * u;
  painter.drawEllipse(a, r, r);
  painter.drawEllipse(b, r, r);
  if (dyno->otherHand) painter.drawEllipse(px(*dyno->otherHand), r, r);
  painter.setPen(roundPen(QColor::fromRgba(kDynoFoot), 3.5));
  for (const QPointF& f : dyno->feet) painter.drawEllipse(px(f), r, r);
  if (dyno->feet.size() == 2) {
    painter.setPen(roundPen(core::withOpacity(QColor::fromRgba(kDynoFoot), 0.6), 1.5));
    painter.drawLine(px(dyno->feet.first()), a);
  }
  painter.restore();
}

void PathPainter::paint(QPainter& painter, QSizeF size) const {
  if (!points || points->size() < 2) return;
  const QPolygonF line = scaledPolygon(*points, size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(roundPen(core::withOpacity(QColor(Qt::black), 0.35), 10));
  painter.drawPolyline(line);
  painter.setPen(roundPen(QColor::fromRgba(kDrawnPathBlue), 6));
  painter.drawPolyline(line);
  painter.restore();
}

// A drawn start area wins over the two start lines. Without it both lines are needed, and a
// template with only one of them has no start zone.
std::optional<QList<QPointF>> ZonesPainter::startZone(const WallTemplate& tpl) {
  if (tpl.startArea) return pairsOf(*tpl.startArea);
  if (!tpl.startLo || !tpl.startHi) return std::nullopt;
  const auto [lo1, lo2] = lineEnds(*tpl.startLo);
  const auto [hi1, hi2] = lineEnds(*tpl.startHi);
  // The upper line is walked backwards, otherwise the sides of the quadrilateral would cross.
  return QList<QPointF>{lo1, lo2, hi2, hi1};
}

QList<QPointF> ZonesPainter::topZone(const WallTemplate& tpl) {
  if (tpl.topArea) return pairsOf(*tpl.topArea);
  const auto quad = tpl.top.zonePolygon();
  return QList<QPointF>(quad.begin(), quad.end());
}

void ZonesPainter::paint(QPainter& painter, QSizeF size) const {
  if (!tpl) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (const auto start = startZone(*tpl)) {
    painter.setBrush(core::withOpacity(QColor::fromRgba(kGeneratorStartGreen), 0.28));
    painter.drawPolygon(scaledPolygon(*start, size));
  }
  painter.setBrush(core::withOpacity(QColor::fromRgba(kGeneratorTopYellow), 0.25));
  painter.drawPolygon(scaledPolygon(topZone(*tpl), size));
  painter.restore();
}

// ---- RoutePhoto ----

// The band and the jump over the photo, through the same content transform; lets pointers pass.
class RoutePhoto::Overlay final : public QWidget {
 public:
  explicit Overlay(RoutePhoto* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const RoutePhotoLayers& l = owner_->layers_;
    if (!l.band && l.dyno == RoutePhotoLayers::Dyno::none) return;
    QPainter p(this);
    // The size handed to the painters stays the unzoomed widget size; zoom and pan come only from
    // this transform.
    p.setTransform(owner_->transform_);
    const QSizeF size(width(), height());
    if (l.band) RouteBandPainter{owner_->inputs_.band}.paint(p, size);
    if (l.dyno != RoutePhotoLayers::Dyno::none)
      DynoPainter{owner_->inputs_.dyno, l.dyno == RoutePhotoLayers::Dyno::detailed}.paint(p, size);
  }

 private:
  RoutePhoto* owner_;
};

RoutePhoto::RoutePhoto(QWidget* parent)
    : ConsumerWidget(parent), photo_(new routes::RoutePhotoWithOverlay({}, this)), overlay_(new Overlay(this)) {
  setObjectName(QStringLiteral("genRoutePhoto"));
  // The overlay must stay above the photo, which would otherwise cover the band and the jump.
  overlay_->raise();
}

void RoutePhoto::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  apply();
}

// The photo and the overlay take the transform together, so the band and the jump stay on their
// holds while zooming.
void RoutePhoto::setContentTransform(const QTransform& transform) {
  transform_ = transform;
  photo_->setContentTransform(transform);
  overlay_->update();
}

void RoutePhoto::refresh(platform::state::WidgetRef& ref) {
  // Both settings are kept in members so that setInputs() can work out the layers again without a
  // ref.
  insights_ = ref.watch(core::generatorInsightsProvider);
  focus_ = ref.watch(core::photoLookProvider).focus;
  apply();
}

// The layers are settled first, because the photo's inputs below are read from them and the
// overlay reads them when it paints.
void RoutePhoto::apply() {
  layers_ = RoutePhotoLayers::of(inputs_.view, focus_, insights_, !inputs_.holds.isEmpty(), inputs_.band != nullptr,
                                 inputs_.dyno != nullptr);
  routes::RoutePhotoInputs in;
  in.imageUrl = inputs_.photoUrl;
  in.aspectRatio = inputs_.aspect;
  in.holds = inputs_.holds;
  in.focusMode = layers_.veil == RoutePhotoLayers::Veil::focus;
  in.dim = layers_.dim;
  in.showOverlay = layers_.holds;
  in.backgroundColor = Qt::black;
  in.placeholderColor = QColor(0x22, 0x26, 0x2C);
  in.errorColor = QColor(0x9A, 0xA3, 0xAE);
  photo_->setInputs(std::move(in));
  overlay_->update();
}

// Both children fill the widget, so a photo fraction scales to the same spot in each.
void RoutePhoto::resizeEvent(QResizeEvent*) {
  photo_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

// Nests the photo in the peek detector and the detector in the zoom view, then returns all three.
// Each callback in the setup may be left empty, which is why every call is guarded.
ZoomedRoutePhoto zoomedRoutePhoto(QWidget* owner, ZoomedRoutePhotoSetup setup) {
  // Zoomed in once the scale is past rounding at 1.
  constexpr double kZoomedAbove = 1.01;
  ZoomedRoutePhoto parts;
  parts.zoom = new platform::ui::ZoomPanView(owner);
  parts.zoom->setObjectName(setup.zoomName);
  parts.zoom->setScaleLimits(1, setup.maxScale);
  parts.photo = new RoutePhoto;
  parts.peek = new core::HoldToPeekDetector(parts.photo, parts.zoom);
  parts.peek->setObjectName(setup.peekName);
  parts.peek->setKeyboard(false);
  // The detector takes every press; a drag past its tap distance still pans the zoomed photo.
  parts.zoom->panThrough(parts.peek, core::HoldToPeekDetector::kSlop);
  parts.peek->setOnTap([onTap = std::move(setup.onTap)] {
    if (onTap) onTap();
  });
  parts.peek->setOnPeekChanged([onPeek = std::move(setup.onPeek)](bool on) {
    if (onPeek) onPeek(on);
  });
  auto* fill = new QVBoxLayout(parts.zoom);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(parts.peek);
  RoutePhoto* photo = parts.photo;
  // The photo is the connection's context, so the link ends when the photo is destroyed.
  QObject::connect(parts.zoom, &platform::ui::ZoomPanView::transformChanged, photo,
                   [photo](const QTransform& t) { photo->setContentTransform(t); });
  platform::ui::ZoomPanView* zoom = parts.zoom;
  // Reported when a gesture ends, not on each transform change. A scale of 1.005 still counts as
  // not zoomed.
  QObject::connect(zoom, &platform::ui::ZoomPanView::interactionEnded, owner,
                   [zoom, onZoomed = std::move(setup.onZoomed)] {
                     if (onZoomed) onZoomed(zoom->scale() > kZoomedAbove);
                   });
  return parts;
}

}  // namespace dorv::generator
