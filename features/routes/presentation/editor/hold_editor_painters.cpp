/*
 * Draws the editor's photo layers by mapping positions stored as 0..1 fractions of the photo to
 * canvas pixels, with most line widths divided by the zoom so that they keep their size on the
 * screen. A hold whose outline yields a path is shaded, filled and stroked along it; others become
 * round markers, copied from a cache of images when the painter's transform allows it and drawn
 * directly when not. Detected outlines go through the same path function as holds. The lasso
 * stroke signals each change, while its painter only reads it.
 */
#include "features/routes/presentation/editor/hold_editor_painters.h"

#include "core/theme/app_colors.h"
#include "features/routes/domain/hold_marks.h"
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "platform/ui/zoom_pan_view.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dorv::routes::editor::detail {
namespace {

QPainterPath circle(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

QPen pen(const QColor& colour, double width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

}  // namespace

double editorZoom(const platform::ui::ZoomPanView* controller) {
  return controller ? std::clamp(controller->scale(), 1.0, 10.0) : 1.0;
}

namespace {

// A round marker as it shows on the screen: its radius, ring and shade in device pixels.
struct MarkerLook {
  double radius, ring, halo, shadowGrow, shadowDrop, cross, ratio;
  double phaseX, phaseY;  // the centre's place within its device pixel, in quarters
  QRgb fill, ringColour;
  bool feet, active;
  // Compares the doubles exactly, so a cached image is reused only if each field is identical;
  // rounding the phase to quarters keeps the number of different looks small.
  bool operator==(const MarkerLook&) const = default;
};

// How far a marker reaches from its centre, in device pixels.
int markerHalf(const MarkerLook& m) {
  // The larger of halo and shadow counts, since only one of them is drawn. With radius 10, ring 2,
  // halo 2.5 and shadow 1.5 and 1 this gives ceil(10 + 2.5 + 2 + 2) = 17.
  return int(std::ceil(m.radius + std::max(m.halo, m.shadowGrow + m.shadowDrop) + m.ring + 2));
}

// Drawn once per look; its centre lies `markerHalf` device pixels plus the phase from the corner.
const QImage& markerImage(const MarkerLook& m) {
  // The list is shared by all hold painters without a lock, so painting must stay on one thread.
  // The returned reference points into the list and holds only until the next call, which may
  // clear or regrow it.
  static std::vector<std::pair<MarkerLook, QImage>> made;
  for (const auto& [look, image] : made)
    if (look == m) return image;
  if (made.size() >= 512) made.clear();  // types, sizes, zooms and phases are few at a time
  const int half = markerHalf(m);
  // With the centre at half plus a phase of at most 0.75, the two extra pixels keep the right and
  // bottom edges inside.
  QImage image(2 * half + 2, 2 * half + 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(half + m.phaseX, half + m.phaseY);
    if (m.feet)
      p.fillPath(circle(c, m.radius + m.halo), core::withOpacity(Qt::white, 0.7));
    else
      p.fillPath(circle(c + QPointF(0, m.shadowDrop), m.radius + m.shadowGrow), core::withOpacity(Qt::black, 0.3));
    p.fillPath(circle(c, m.radius), QColor::fromRgba(m.fill));
    p.strokePath(circle(c, m.radius), pen(QColor::fromRgba(m.ringColour), m.ring));
    if (m.active) {
      p.setPen(pen(Qt::white, m.cross));
      p.drawLine(c - QPointF(0.55 * m.radius, 0), c + QPointF(0.55 * m.radius, 0));
      p.drawLine(c - QPointF(0, 0.55 * m.radius), c + QPointF(0, 0.55 * m.radius));
    }
  }
  // The ratio is set only after painting, so that the code above draws in raw device pixels.
  image.setDevicePixelRatio(m.ratio);
  made.emplace_back(m, std::move(image));
  return made.back().second;
}

}  // namespace

void HoldPainter::paint(QPainter& p, QSizeF size) const {
  const double z = editorZoom(controller);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor shadow = core::withOpacity(Qt::black, 0.3);
  const QColor halo = core::withOpacity(Qt::white, 0.7);
  const QColor feetInk = QColor::fromRgba(kFeetInkRgb);
  // Markers are copied where the painter only scales and moves, evenly on both axes.
  const QTransform t = p.transform();
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // A rotated, sheared, mirrored or unevenly scaled marker would not match its cached image, so
  // those cases draw the shapes directly.
  const bool copies = t.type() <= QTransform::TxScale && std::abs(t.m11() - t.m22()) < 1e-9 && t.m11() > 0;
  const double toDevice = t.m11() * ratio;
  // What of the content the painter can touch.
  const std::optional<QRectF> visible = p.hasClipping() ? std::optional<QRectF>(p.clipBoundingRect()) : std::nullopt;
  for (qsizetype i = 0; i < holds.size(); ++i) {
    if (only && *only != i) continue;
    if (skip && *skip == i) continue;
    const RoutePoint& point = holds[i];
    const QPointF c(point.x * size.width(), point.y * size.height());
    const double r = kEditorMarkerRadius * holdSizeFactor(point.size);
    // An outline may reach far from the hold's centre, so such a hold is tested later by its
    // path's bounds.
    if (visible && !point.outline) {
      const double reach = r + 4 / z;
      if (!visible->intersects(QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach))) continue;
    }
    const bool overlap = overlaps && overlaps->contains(int(i));
    const bool feet = point.type == HoldType::feet;
    const QColor colour = overlap ? QColor::fromRgba(kOverlapRgb) : holdTypeColour(point.type);
    const bool active = dragged && *dragged == i;
    // Dividing by the root of the zoom makes a ring thinner on the canvas but thicker on the
    // screen: with a stroke factor of 1, zoom 4 gives 1.1 canvas pixels, which show as 4.4.
    const double g = holdStrokeFactor(point.size) * 2.2 / std::sqrt(z) * (feet ? 1.4 : 1.0);
    const double ringWidth = overlap ? 1.4 * g : g;
    const QColor ring = feet && !overlap ? feetInk : colour;
    const QColor fill = core::withOpacity(colour, active ? 0.25 : 0.42);
    if (const auto path = holdOutlinePath(point, size)) {
      if (visible && !visible->intersects(path->controlPointRect().adjusted(-4 / z, -4 / z, 4 / z, 4 / z))) continue;
      if (feet)
        p.strokePath(*path, pen(halo, 4 / z));
      else
        p.strokePath(path->translated(0, 1 / z), pen(shadow, 3 / z));
      p.fillPath(*path, fill);
      p.strokePath(*path, pen(ring, ringWidth));
      continue;
    }
    if (copies) {
      // Splits the device position into a whole pixel and a phase of 0, 0.25, 0.5 or 0.75. At x =
      // 10.9 the fraction rounds to 1, so the carry below makes it pixel 11 with phase 0.
      const QPointF device = t.map(c) * ratio;
      const QPointF base(std::floor(device.x()), std::floor(device.y()));
      const auto quarter = [](double f) { return std::round(f * 4) / 4; };
      QPointF phase(quarter(device.x() - base.x()), quarter(device.y() - base.y()));
      QPointF corner = base;
      if (phase.x() >= 1) phase.rx() -= 1, corner.rx() += 1;
      if (phase.y() >= 1) phase.ry() -= 1, corner.ry() += 1;
      // The values follow the field order of MarkerLook. The shade sizes are those of the direct
      // drawing further down, turned into device pixels, so both ways look alike.
      const MarkerLook look{r * toDevice,
                            ringWidth * toDevice,
                            2.5 / z * toDevice,
                            1.5 / z * toDevice,
                            1 / z * toDevice,
                            1.2 / z * toDevice,
                            ratio,
                            phase.x(),
                            phase.y(),
                            fill.rgba(),
                            ring.rgba(),
                            feet,
                            active};
      const QImage& marker = markerImage(look);
      const int half = markerHalf(look);
      p.save();
      p.resetTransform();
      // With the transform reset the painter counts in logical pixels, hence the division by the
      // ratio. The image's centre lies at half plus phase, which lands on the hold's rounded
      // position.
      p.drawImage((corner - QPointF(half, half)) / ratio, marker);
      p.restore();
      continue;
    }
    if (feet)
      p.fillPath(circle(c, r + 2.5 / z), halo);
    else
      p.fillPath(circle(c + QPointF(0, 1 / z), r + 1.5 / z), shadow);
    p.fillPath(circle(c, r), fill);
    p.strokePath(circle(c, r), pen(ring, ringWidth));
    if (active) {
      p.setPen(pen(Qt::white, 1.2 / z));
      p.drawLine(c - QPointF(0.55 * r, 0), c + QPointF(0.55 * r, 0));
      p.drawLine(c - QPointF(0, 0.55 * r), c + QPointF(0, 0.55 * r));
    }
  }
  p.restore();
}

bool HoldPainter::shouldRepaint(const HoldPainter& old) const {
  // The overlap sets are compared by pointer, so changed overlaps need a new set.
  return !sameList(holds, old.holds) || dragged != old.dragged || overlaps != old.overlaps;
}

void ScanPainter::paint(QPainter& p, QSizeF size) const {
  const double z = editorZoom(controller);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const holddetect::ScannedHold& scan : scans) {
    RoutePoint point;
    point.x = scan.centerX;
    point.y = scan.centerY;
    point.type = HoldType::movement;
    point.size = HoldMarkerSize::medium;
    point.photoIndex = 0;
    point.outline = scan.points;
    const auto path = holdOutlinePath(point, size);
    if (!path) continue;
    p.strokePath(*path, pen(core::withOpacity(Qt::black, 0.35), 2.4 / z));
    p.strokePath(*path, pen(core::withOpacity(Qt::white, 0.85), 1.2 / z));
  }
  p.restore();
}

bool ScanPainter::shouldRepaint(const ScanPainter& old) const { return !sameList(scans, old.scans); }

// Signals even when the new value equals the old one.
void LassoStroke::setValue(std::optional<QList<double>> value) {
  value_ = std::move(value);
  emit changed();
}

void StrokePainter::paint(QPainter& p, QSizeF size) const {
  if (!stroke || !stroke->value() || stroke->value()->size() < 4) return;
  const QList<double>& s = *stroke->value();
  const double z = editorZoom(controller);
  QPainterPath path;
  const QPointF first(s[0] * size.width(), s[1] * size.height());
  path.moveTo(first);
  QPointF last = first;
  // Steps over x, y pairs; a trailing x without its y is left out.
  for (qsizetype i = 2; i + 1 < s.size(); i += 2) {
    last = QPointF(s[i] * size.width(), s[i + 1] * size.height());
    path.lineTo(last);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.strokePath(path, pen(core::withOpacity(Qt::black, 0.45), 4.4 / z));
  p.strokePath(path, pen(Qt::white, 2.2 / z));
  // Where the outline will close.
  p.setPen(pen(Qt::white, 1.1 / z));
  p.drawLine(first, last);
  p.restore();
}

}  // namespace dorv::routes::editor::detail
