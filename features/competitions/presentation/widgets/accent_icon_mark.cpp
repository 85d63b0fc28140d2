/*
 * Draws a rounded square tinted with the theme's accent behind a centred icon. Its measures are
 * fixed at construction, while its colours are looked up again on a theme change: the callback
 * recolours the icon itself, and update() leads to paintEvent(), which reads the accent anew for
 * the square.
 */
#include "features/competitions/presentation/widgets/accent_icon_mark.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"

namespace dorv::competitions {

AccentIconMark::AccentIconMark(const QString& icon, AccentIconMarkLook look, QWidget* parent)
    : QWidget(parent), look_(look) {
  setFixedSize(look.side, look.side);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  icon_ = new core::MaterialIcon(icon, look.iconSize, QColor());
  layout->addWidget(icon_, 0, Qt::AlignCenter);
  core::onThemeChange(this, [this] {
    icon_->setColor(core::AppColorsX::col(this).accent);
    update();
  });
}

void AccentIconMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(core::withOpacity(core::AppColorsX::col(this).accent, look_.tint));
  p.drawRoundedRect(QRectF(rect()), look_.radius, look_.radius);
}

}  // namespace dorv::competitions
