#include "core/widgets/material_icon.h"

#include <QFontDatabase>

namespace dorv::core {

namespace {
QString iconFamily() {
  static const QString family = [] {
    const char* const candidates[] = {
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    };
    for (const char* path : candidates) {
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
      if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.first();
      }
    }
    return QStringLiteral("Material Icons");
  }();
  return family;
}
}  // namespace

QFont materialIconFont(int pixelSize) {
  QFont font(iconFamily());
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
