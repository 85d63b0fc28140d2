// Icons of the Material Design icon font, drawn by ligature name ("home", "search_off").
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace dorv::core {

// The icon font at a pixel size; the font is loaded from the system's font folder on first use.
QFont materialIconFont(int pixelSize);

class MaterialIcon final : public QLabel {
 public:
  MaterialIcon(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
  void setColor(const QColor& color);
};

}  // namespace dorv::core
