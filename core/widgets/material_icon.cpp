/*
 * Shows an icon as a square label whose text is an icon name set in the icon font, coloured
 * through its palette.
 */
#include "core/widgets/material_icon.h"

#include "platform/ui/icon.h"

namespace dorv::core {

QFont materialIconFont(int pixelSize) {
  const QString family = platform::ui::iconFontFamily();
  // With no family reported, the font is asked for by its usual name instead.
  QFont font(family.isEmpty() ? QStringLiteral("Material Icons") : family);
  font.setPixelSize(pixelSize);
  return font;
}

MaterialIcon::MaterialIcon(const QString& name, int size, const QColor& color, QWidget* parent) : QLabel(name, parent) {
  setFont(materialIconFont(size));
  setAlignment(Qt::AlignCenter);
  setFixedSize(size, size);
  setColor(color);
}

void MaterialIcon::setColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

}  // namespace dorv::core
