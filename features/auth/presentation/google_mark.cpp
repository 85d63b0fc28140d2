#include "features/auth/presentation/google_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace dorv::auth {

QIcon googleMarkIcon(int size, int trailingSpace) {
  const qreal dpr = 2.0;
  QPixmap pixmap(int((size + std::max(0, trailingSpace)) * dpr), int(size * dpr));
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size * 0.2;
  const QRectF ring(w / 2 + 1, w / 2 + 1, size - w - 2, size - w - 2);
  // Arcs clockwise from the bar: blue, green, yellow, red (degrees, counter-clockwise positive). The
  // ring stays open between the bar and 45° above it, which makes it a "G" and not an "O".
  const struct {
    QColor colour;
    int start, span;
  } arcs[] = {{QColor(0x4285F4), 0, -45},
              {QColor(0x34A853), -45, -120},
              {QColor(0xFBBC05), -165, -50},
              {QColor(0xEA4335), -215, -100}};
  for (const auto& a : arcs) {
    QPen pen(a.colour, w, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.drawArc(ring, a.start * 16, a.span * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4285F4));
  p.drawRect(QRectF(size / 2.0, size / 2.0 - w / 2, size / 2.0 - w / 2 - 1, w));
  return QIcon(pixmap);
}

}  // namespace dorv::auth
