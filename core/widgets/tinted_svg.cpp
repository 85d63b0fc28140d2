/*
 * Renders the SVG into an off-screen transparent image, recolours it there and draws the result
 * through the caller's painter, so the recolouring cannot touch what is already painted.
 */
#include "core/widgets/tinted_svg.h"

#include <QImage>
#include <QPainter>

#include "platform/modules/svg_drawing.h"

namespace dorv::core {

void paintTintedSvg(QPainter& painter, const QString& svgPath, const QRectF& rect, const QColor& colour) {
  if (rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (rect.size() * dpr).toSize();
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!platform::modules::renderSvg(p, svgPath, QRectF(QPointF(0, 0), QSizeF(pixels)))) return;
    // SourceIn keeps the image's alpha and replaces its colour, so the fill lands only where the
    // drawing left pixels.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
  }
  image.setDevicePixelRatio(dpr);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect, image);
  painter.restore();
}

}  // namespace dorv::core
