/*
 * Supplies a label that restyles itself with the theme, a self-painted icon button and the mapping
 * from a view number to an icon name. The button has no child widgets: paintEvent draws it from
 * its fields, and the setters ask for a repaint. Left clicks and keys both end in activate, which
 * tolerates an empty action.
 */
#include "features/routes/presentation/widgets/route_page_kit.h"

#include "core/theme/theme_change.h"

namespace dorv::routes::pages {

QLabel* themedLabel(const QString& objectName, StyleOf style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  core::onThemeChange(label, [label, style = std::move(style)] {
    const core::TextStyle s = style(core::AppTheme::at(label));
    label->setFont(s.font());
    // Works on a copy of the label's palette and replaces only the text role, so its other colours
    // stay.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, s.colour);
    label->setPalette(pal);
  });
  return label;
}

}  // namespace dorv::routes::pages

#include "core/widgets/material_icon.h"
#include "features/routes/presentation/routes_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace dorv::routes::pages {

OverlayIconButton::OverlayIconButton(QString icon, int size, int iconSize, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), iconSize_(iconSize), onTap_(std::move(onTap)) {
  setFixedSize(size_, size_);
  setCursor(Qt::PointingHandCursor);
  // Focus comes by Tab and not by a click, so clicking does not bring up the focus ring.
  setFocusPolicy(Qt::TabFocus);
}

void OverlayIconButton::setIcon(const QString& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  update();
}

void OverlayIconButton::activate() {
  if (onTap_) onTap_();
}

void OverlayIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    // A pen 2 px wide reaches 1 px to each side of its path; the inset of 1 keeps the ring inside
    // the widget, and the radius shrinks from 12 to 11 to match.
    p.setPen(QPen(QColor::fromRgba(kRouteAccent), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
  }
  p.setFont(core::materialIconFont(iconSize_));
  p.setPen(iconColour_);
  p.drawText(rect(), Qt::AlignCenter, icon_);
}

void OverlayIconButton::mousePressEvent(QMouseEvent* event) {
  // Remembers that the press began here with the left button; a release outside the button then
  // runs nothing.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void OverlayIconButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  if (pressed_ && inside && event->button() == Qt::LeftButton) activate();
  pressed_ = false;
  event->accept();
}

void OverlayIconButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    activate();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QString photoViewIcon(int view) {
  switch (view) {
    case 1:
      return QStringLiteral("brightness_7");
    case 2:
      return QStringLiteral("brightness_6");
    case 3:
      return QStringLiteral("brightness_3");
    case 4:
      return QStringLiteral("visibility_off");
    // Covers 0 and every number outside 1 to 4.
    default:
      return QStringLiteral("visibility");
  }
}

}  // namespace dorv::routes::pages
