/*
 * Draws each button kind from one style sheet per kind and theme. restyle is the centre: a theme
 * change, a new icon name and a change of the enabled state lead to it, and it sets the sheet, the
 * palette and the icon from the current colours. sheetFor styles the label and the box, while
 * labelColour gives the same ink to what the sheet does not reach. The subclasses only choose a
 * kind and add their own size, shadow or checkable state.
 */
#include "core/widgets/form_buttons.h"

#include <QEvent>

#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "platform/ui/blur.h"
#include "platform/ui/icon.h"

namespace dorv::core {

namespace {

QString argb(const QColor& c) { return c.name(QColor::HexArgb); }

QString sheetFor(DorvButton::Kind kind, const AppColors& c) {
  const QString brand = argb(QColor::fromRgba(kBrandBlue));
  switch (kind) {
    case DorvButton::Kind::filled:
      // The text area is 20 px high at least and the padding adds 2 x 16, which makes the 52 px of
      // the minimum height.
      return QStringLiteral(
                 "QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                 " padding: 16px 32px; min-height: 20px; font-size: 16px; font-weight: 600; }"
                 "QPushButton:disabled { background: %2; color: %3; }")
          .arg(brand, argb(c.border), argb(c.textMuted));
    case DorvButton::Kind::outlined:
      // Here the outline counts too: 17 + 2 x 16 + 2 x 1.5 = 52 px, the same height as a filled
      // button.
      return QStringLiteral(
                 "QPushButton { background: transparent; color: %1; border: 1.5px solid %1; border-radius: 16px;"
                 " padding: 16px 32px; min-height: 17px; font-size: 16px; font-weight: 600; }"
                 "QPushButton:disabled { color: %2; border-color: %3; }")
          .arg(argb(c.accent), argb(c.textMuted), argb(c.border));
    case DorvButton::Kind::text:
      return QStringLiteral(
                 "QPushButton { background: transparent; color: %1; border: none; border-radius: 12px;"
                 " padding: 10px 12px; font-size: 14px; font-weight: 600; }"
                 "QPushButton:disabled { color: %2; }")
          .arg(argb(c.accent), argb(c.textMuted));
    case DorvButton::Kind::floatingAction:
      return QStringLiteral(
                 "QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                 " padding: 16px; font-size: 16px; font-weight: 600; }")
          .arg(brand);
    case DorvButton::Kind::chip: {
      QColor selected = QColor::fromRgba(kBrandBlue);
      selected.setAlphaF(0.10f);
      // A chip that cannot be used is filled with the border colour at 35 % and reads muted, so
      // it does not pass for one that is merely not chosen.
      QColor locked = c.border;
      locked.setAlphaF(0.35f);
      // The disabled rule comes after the checked one; with equal weight the later rule wins, so a
      // chosen chip that is disabled looks locked.
      return QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                 " padding: 8px 12px; font-size: 13px; font-weight: 500; }"
                 "QPushButton:checked { background: %4; border-color: %5; }"
                 "QPushButton:disabled { background: %6; color: %7; border-color: %3; }")
          .arg(argb(c.card), argb(c.text), argb(c.border), argb(selected), argb(c.accent), argb(locked),
               argb(c.textMuted));
    }
  }
  return {};
}

// Must stay in step with the enabled text colours in sheetFor, or the icon and the label of a
// button would differ.
QColor labelColour(DorvButton::Kind kind, const AppColors& c) {
  switch (kind) {
    case DorvButton::Kind::filled:
    case DorvButton::Kind::floatingAction:
      return Qt::white;
    case DorvButton::Kind::outlined:
    case DorvButton::Kind::text:
      return c.accent;
    case DorvButton::Kind::chip:
      return c.text;
  }
  return c.text;
}

}  // namespace

DorvButton::DorvButton(Kind kind, const QString& label, QWidget* parent) : QPushButton(label, parent), kind_(kind) {
  setCursor(Qt::PointingHandCursor);
  if (kind == Kind::filled || kind == Kind::outlined) setMinimumHeight(52);
  onThemeChange(this, [this] { restyle(); });
}

void DorvButton::setIconName(const QString& icon) {
  icon_ = icon;
  restyle();
}

void DorvButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // The sheet handles the disabled label by itself, but the icon is a picture in a fixed colour
  // and has to be made again.
  if (event->type() == QEvent::EnabledChange) restyle();
}

void DorvButton::restyle() {
  const AppColors c = AppColorsX::col(this);
  const QString sheet = sheetFor(kind_, c);
  // Setting a sheet polishes the widget again even when nothing differs, hence the comparison; the
  // palette below is compared for a similar reason.
  if (styleSheet() != sheet) setStyleSheet(sheet);
  const QColor ink = isEnabled() ? labelColour(kind_, c) : c.textMuted;
  // The palette names the label's colour too, for whoever reads it rather than the style sheet.
  QPalette p = palette();
  if (p.color(QPalette::ButtonText) != ink) {
    p.setColor(QPalette::ButtonText, ink);
    setPalette(p);
  }
  if (icon_.isEmpty()) {
    setIcon(QIcon());
  } else {
    const int size = kind_ == Kind::floatingAction ? 24 : 18;
    setIcon(platform::ui::Icon(icon_, size, ink).toQIcon());
    setIconSize(QSize(size, size));
  }
}

DorvFab::DorvFab(const QString& icon, QWidget* parent) : DorvButton(Kind::floatingAction, QString(), parent) {
  // With the sheet's padding of 16 px on each side, 56 - 2 x 16 leaves exactly the 24 px that
  // restyle gives the icon of this kind.
  setFixedSize(56, 56);
  setIconName(icon);
  // The button's rounded square (radius 20) casts the shadow, blurred once for every button.
  setGraphicsEffect(new platform::ui::RoundedShadowEffect(20, {QColor(0, 0, 0, 70), QPointF(0, 4), 12, 0}, this));
}

DorvChip::DorvChip(const QString& label, QWidget* parent) : DorvButton(Kind::chip, label, parent) {
  setCheckable(true);
}

}  // namespace dorv::core
