#include "features/holddetect/presentation/hold_detect_icon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

static void ensureHoldDetectAssets() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(holddetect_assets);
    return true;
  }();
  (void)loaded;
}

namespace dorv::holddetect {

void paintHoldDetectIcon(QPainter& painter, const QRectF& rect, const QColor& colour) {
  ensureHoldDetectAssets();
  static QSvgRenderer renderer(QStringLiteral(":/dorv/holddetect/images/hold_detect_icon.svg"));
  if (!renderer.isValid() || rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (rect.size() * dpr).toSize();
  // The colour replaces the drawing's own where it is opaque: the drawing is the alpha mask.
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
  painter.drawImage(rect, image);
  painter.restore();
}

HoldDetectIcon::HoldDetectIcon(QColor colour, int size, QWidget* parent)
    : QWidget(parent), colour_(colour), size_(size) {
  setObjectName(QStringLiteral("holdDetectIcon"));
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoldDetectIcon::setColour(QColor colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void HoldDetectIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintHoldDetectIcon(p, QRectF(rect()), colour_);
}

}  // namespace dorv::holddetect
