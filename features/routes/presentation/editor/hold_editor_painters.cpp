#include "features/routes/presentation/editor/hold_editor_painters.h"

#include "features/routes/domain/hold_marks.h"
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/widgets/hold_overlay_painters.h"
#include "platform/ui/zoom_pan_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dorv::routes::detail {
namespace {

QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(float(opacity));
  return c;
}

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

void HoldPainter::paint(QPainter& p, QSizeF size) const {
  const double z = editorZoom(controller);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor shadow = withOpacity(Qt::black, 0.3);
  const QColor halo = withOpacity(Qt::white, 0.7);
  const QColor feetInk = QColor::fromRgba(kFeetInkRgb);
  for (qsizetype i = 0; i < holds.size(); ++i) {
    const RoutePoint& point = holds[i];
    const QPointF c(point.x * size.width(), point.y * size.height());
    const bool overlap = overlaps && overlaps->contains(int(i));
    const bool feet = point.type == HoldType::feet;
    const QColor colour = overlap ? QColor::fromRgba(kOverlapRgb) : holdTypeColour(point.type);
    const bool active = dragged && *dragged == i;
    const double g = holdStrokeFactor(point.size) * 2.2 / std::sqrt(z) * (feet ? 1.4 : 1.0);
    const double ringWidth = overlap ? 1.4 * g : g;
    const QColor ring = feet && !overlap ? feetInk : colour;
    const QColor fill = withOpacity(colour, active ? 0.25 : 0.42);
    if (const auto path = holdOutlinePath(point, size)) {
      if (feet)
        p.strokePath(*path, pen(halo, 4 / z));
      else
        p.strokePath(path->translated(0, 1 / z), pen(shadow, 3 / z));
      p.fillPath(*path, fill);
      p.strokePath(*path, pen(ring, ringWidth));
      continue;
    }
    const double r = kEditorMarkerRadius * holdSizeFactor(point.size);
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
  return !sameList(holds, old.holds) || dragged != old.dragged || overlaps != old.overlaps;
}

void ScanPainter::paint(QPainter& p, QSizeF size) const {
  const double z = editorZoom(controller);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const ScannedHold& scan : scans) {
    RoutePoint point;
    point.x = scan.centerX;
    point.y = scan.centerY;
    point.type = HoldType::movement;
    point.size = HoldMarkerSize::medium;
    point.photoIndex = 0;
    point.outline = scan.points;
    const auto path = holdOutlinePath(point, size);
    if (!path) continue;
    p.strokePath(*path, pen(withOpacity(Qt::black, 0.35), 2.4 / z));
    p.strokePath(*path, pen(withOpacity(Qt::white, 0.85), 1.2 / z));
  }
  p.restore();
}

bool ScanPainter::shouldRepaint(const ScanPainter& old) const { return !sameList(scans, old.scans); }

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
  for (qsizetype i = 2; i + 1 < s.size(); i += 2) {
    last = QPointF(s[i] * size.width(), s[i + 1] * size.height());
    path.lineTo(last);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.strokePath(path, pen(withOpacity(Qt::black, 0.45), 4.4 / z));
  p.strokePath(path, pen(Qt::white, 2.2 / z));
  // Where the outline will close.
  p.setPen(pen(Qt::white, 1.1 / z));
  p.drawLine(first, last);
  p.restore();
}

}  // namespace dorv::routes::detail
