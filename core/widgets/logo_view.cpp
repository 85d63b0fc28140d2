/*
 * Loads an image once at construction and paints it stretched over the whole widget, without
 * keeping its proportions, clipped to rounded corners.
 */
#include "core/widgets/logo_view.h"

#include <QPainter>
#include <QPainterPath>

#include "core/assets/assets.h"

namespace dorv::core {

LogoView::LogoView(const QString& assetPath, int width, int height, qreal radius, QWidget* parent)
    : QWidget(parent), pixmap_(loadAssetPixmap(assetPath)), radius_(radius) {
  setFixedSize(width, height);
  // Mouse events pass through to the widget beneath, so a logo placed on a button does not swallow
  // its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoView::paintEvent(QPaintEvent*) {
  if (pixmap_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(rect(), radius_, radius_);
  painter.setClipPath(clip);
  painter.drawPixmap(rect(), pixmap_);
}

}  // namespace dorv::core
