// Small pieces the route page's views share: labels that take their font and colour from the
// theme on every change of look.
#pragma once

#include "core/theme/app_theme.h"

#include <QLabel>

#include <functional>

namespace dorv::routes::pages {

using StyleOf = std::function<core::TextStyle(const core::AppTheme&)>;

// A label in the style the theme gives it, now and after every change of theme.
QLabel* themedLabel(const QString& objectName, StyleOf style, QWidget* parent = nullptr);

}  // namespace dorv::routes::pages

namespace dorv::routes::pages {

// A round-cornered dark button over a photo (black at 40 %, radius 12) with a white icon-font
// icon; a click, Enter or Space runs its action.
class OverlayIconButton : public QWidget {
  Q_OBJECT
 public:
  OverlayIconButton(QString icon, int size, int iconSize, std::function<void()> onTap, QWidget* parent = nullptr);
  void setIcon(const QString& icon);
  const QString& icon() const { return icon_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void setBackground(QColor colour) {
    background_ = colour;
    update();
  }
  void setIconColour(QColor colour) {
    iconColour_ = colour;
    update();
  }
  void activate();
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString icon_;
  int size_, iconSize_;
  std::function<void()> onTap_;
  QColor background_{0, 0, 0, 102};
  QColor iconColour_{Qt::white};
  bool pressed_ = false;
};

// The icon of a photo view: an open eye, three suns of falling brightness, a crossed-out eye.
QString photoViewIcon(int view);

}  // namespace dorv::routes::pages
