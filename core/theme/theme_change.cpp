#include "core/theme/theme_change.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include "core/theme/app_theme.h"

namespace dorv::core {

void onThemeChange(QWidget* owner, std::function<void()> apply) {
  if (!owner || !apply) return;
  apply();
  QObject::connect(&ThemeSignals::instance(), &ThemeSignals::themeChanged, owner, std::move(apply));
}

void setThemedStyleSheet(QWidget* widget, std::function<QString(const AppTheme&)> sheet) {
  if (!widget || !sheet) return;
  onThemeChange(widget, [widget, sheet = std::move(sheet)] {
    const QString next = sheet(AppTheme::at(widget));
    if (widget->styleSheet() != next) widget->setStyleSheet(next);
  });
}

namespace {

QPalette paletteFor(const AppTheme& theme) {
  const AppColors& c = theme.colors;
  const QColor brand = QColor::fromRgba(kBrandBlue);
  QPalette p;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, c.background);
    p.setColor(group, QPalette::WindowText, c.text);
    p.setColor(group, QPalette::Base, c.card);
    p.setColor(group, QPalette::AlternateBase, c.background);
    p.setColor(group, QPalette::Text, c.text);
    p.setColor(group, QPalette::PlaceholderText, c.textMuted);
    p.setColor(group, QPalette::Button, c.card);
    p.setColor(group, QPalette::ButtonText, c.text);
    p.setColor(group, QPalette::BrightText, Qt::white);
    p.setColor(group, QPalette::Highlight, brand);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::ToolTipBase, theme.dark ? QColor::fromRgba(kSnackDarkFill) : c.card);
    p.setColor(group, QPalette::ToolTipText, theme.dark ? QColor(Qt::white) : c.text);
    p.setColor(group, QPalette::Link, c.accent);
    p.setColor(group, QPalette::LinkVisited, c.accent);
    // Fusion draws bevels, frames, scroll-bar grooves and handles from these.
    p.setColor(group, QPalette::Light, theme.dark ? c.card.lighter(130) : QColor(Qt::white));
    p.setColor(group, QPalette::Midlight, theme.dark ? c.card.lighter(115) : c.background);
    p.setColor(group, QPalette::Mid, c.border);
    p.setColor(group, QPalette::Dark, theme.dark ? c.border.lighter(140) : c.border.darker(130));
    p.setColor(group, QPalette::Shadow, theme.dark ? QColor(0, 0, 0) : c.textMuted);
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.textMuted);
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.border);
  return p;
}

}  // namespace

void applyToolkitLook(const AppTheme& theme) {
  if (!qApp) return;
  // Fusion draws every control from the palette on every platform; the native styles of some
  // platforms keep their own light colours.
  if (QApplication::style() && QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette palette = paletteFor(theme);
  if (QApplication::palette() != palette) QApplication::setPalette(palette);
  QToolTip::setPalette(palette);
}

}  // namespace dorv::core
