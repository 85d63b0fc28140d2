// A square of accent tint with a rounded corner and an accent icon in its middle, the mark that opens
// a row or a sheet about competitions. Follows the theme.
#pragma once

#include <QString>
#include <QWidget>

namespace dorv::core {
class MaterialIcon;
}

namespace dorv::competitions {

struct AccentIconMarkLook {
  int side = 0;      // the square's edge
  int iconSize = 0;  // the icon's edge
  qreal tint = 0;    // opacity of the accent behind the icon
  qreal radius = 0;  // the corners' radius
};

class AccentIconMark final : public QWidget {
 public:
  AccentIconMark(const QString& icon, AccentIconMarkLook look, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AccentIconMarkLook look_;
  core::MaterialIcon* icon_;
};

}  // namespace dorv::competitions
