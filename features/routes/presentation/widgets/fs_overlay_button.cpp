/*
 * Paints a rounded dark square with a white icon and lets a KeyTapDetector laid over it handle
 * pointer and keys. setOnTap() is the one place that switches between active and inert: it sets
 * the detector, the cursor and, through hasAction(), the opacity.
 */
#include "features/routes/presentation/widgets/fs_overlay_button.h"

#include "core/widgets/interaction.h"
#include "platform/ui/icon.h"

#include <QPainter>

namespace dorv::routes::detail {

FsOverlayBtn::FsOverlayBtn(QString icon, std::function<void()> onTap, QString tooltip, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), tap_(new core::KeyTapDetector(nullptr, {}, this)) {
  setFixedSize(kSize, kSize);
  tap_->setRingRadius(kRadius);
  tap_->setGeometry(rect());
  setOnTap(std::move(onTap));
  setTooltipText(tooltip);
}

void FsOverlayBtn::setIcon(const QString& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  update();
}

void FsOverlayBtn::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // The detector gets a wrapper around activate(), which reads onTap_ at the time of the tap, or
  // an empty function when there is no action.
  tap_->setOnTap(onTap_ ? std::function<void()>([this] { activate(); }) : std::function<void()>());
  tap_->setEnabled(hasAction());
  setCursor(hasAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void FsOverlayBtn::setTooltipText(const QString& tooltip) {
  setToolTip(tooltip);
  // The detector covers the whole button, so it needs the tooltip as well, and the accessible name
  // because it takes the keys.
  tap_->setToolTip(tooltip);
  tap_->setAccessibleName(tooltip);
}

void FsOverlayBtn::activate() {
  if (onTap_) onTap_();
}

void FsOverlayBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(hasAction() ? 1.0 : kDisabledOpacity);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 140));  // 55 %
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  // (36 - 20) / 2 = 8 px on each side centres the icon.
  const double inset = (kSize - kIconSize) / 2.0;
  platform::ui::Icon(icon_, kIconSize, Qt::white).paint(p, QRectF(inset, inset, kIconSize, kIconSize));
}

}  // namespace dorv::routes::detail
