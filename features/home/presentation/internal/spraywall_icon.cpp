#include "features/home/presentation/internal/spraywall_icon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

static void ensureHomeAssets() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(home_assets);
    return true;
  }();
  (void)loaded;
}

namespace dorv::home {

QString spraywallIconPath() { return QStringLiteral(":/dorv/home/icons/spraywall_icon.svg"); }

void paintSpraywallIcon(QPainter& painter, const QRectF& rect, const QColor& colour) {
  ensureHomeAssets();
  static QSvgRenderer renderer(spraywallIconPath());
  if (!renderer.isValid() || rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (rect.size() * dpr).toSize();
  // Tinting: the drawing is one colour, so it serves as the alpha mask of a plain fill.
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
  }
  image.setDevicePixelRatio(dpr);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(rect.center());
  painter.rotate(10.0);
  painter.drawImage(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()), image);
  painter.restore();
}

}  // namespace dorv::home
