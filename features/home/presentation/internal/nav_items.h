// The items of the bottom bar and the desktop rail: a destination's icon above its label, lit in
// the accent colour on a tinted rounded background. Each is one button for assistive technology
// (named by the destination's semantic label, selected when lit, its inner texts no nodes of their
// own) and can be pressed with Enter or Space once focused.
#pragma once

#include <QAbstractButton>
#include <QPoint>

#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/internal/shell_look.h"

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::home {

class NavEntryButton : public QAbstractButton {
  Q_OBJECT
 public:
  void setDestination(const AppNavDestination& destination);
  const AppNavDestination& destination() const { return destination_; }
  void setLit(bool lit);
  bool isLit() const { return lit_; }
  void setColors(const core::AppColors& colors);
  // The label as drawn (after eliding), for tests and diagnostics.
  QString shownLabel() const;

 protected:
  NavEntryButton(AppNavDestination destination, int maxLines, QWidget* parent);
  // How far the lit look is shown, 0 to 1 (animated by the bottom bar's item).
  virtual double litAmount() const { return lit_ ? 1.0 : 0.0; }
  virtual void litChanged() {}
  void paintContent(QPainter& painter, const QRect& box, double lit);
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  QFont labelFont() const;

  AppNavDestination destination_;
  core::AppColors colors_ = core::AppColors::light();
  int maxLines_;
  bool lit_ = false;
  bool keyboardFocus_ = false;
};

// The bottom bar's item: a one-line label, the change of selection animated.
class NavItem final : public NavEntryButton {
  Q_OBJECT
 public:
  explicit NavItem(AppNavDestination destination, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  double litAmount() const override;
  void litChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  platform::ui::Animation* selection_;
};

// How often a navigation item's label was laid out in lines rather than taken from the layouts
// already made (each a shaping of the text).
int navLabelLayouts();

// The desktop rail's item: a label of up to two lines, and an ink ripple where it was pressed.
class RailItem final : public NavEntryButton {
  Q_OBJECT
 public:
  explicit RailItem(AppNavDestination destination, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The least width (at least the usual 76) in which the label, lit, wraps at its words into two
  // lines with none of them cut.
  int widthForWholeLabel() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  platform::ui::Animation* ripple_;
  QPoint rippleCentre_;
};

}  // namespace dorv::home
