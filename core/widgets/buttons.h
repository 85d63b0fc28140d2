// The two button kinds of the application: the soft tinted button and the brand-filled button;
// and Enter pressing whichever button has the focus.
#pragma once

#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "platform/async/task.h"

#include <QAbstractButton>

#include <functional>

namespace dorv::core {

// Enter and numpad Enter press the focused button, as Space does: Qt's buttons answer Space, and
// Enter only as a dialog's default button. One filter on the application for every kind of button
// (push, tool, check and the painted ones below); the application shell makes it.
class EnterPressesButtons final : public QObject {
 public:
  explicit EnterPressesButtons(QObject* parent = nullptr);
  ~EnterPressesButtons() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The focus ring of a filled button: a 2-pixel ring in its content colour 3 pixels inside its edge,
// which stands out from the fill as the label does (the accent ring of other targets would
// vanish on a fill of the accent).
void paintFilledFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& content);

// Label and icon on a 12 % tint of its colour (or filled with it); a press action that returns a
// pending task blocks further presses until it ends. Without an action: half opacity, inert.
class DorvSoftButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit DorvSoftButton(const QString& label, const QString& icon, QColor colour = QColor::fromRgba(kBrandBlue),
                          QWidget* parent = nullptr);
  void setOnPressed(std::function<void()> action);
  void setOnPressedAsync(std::function<platform::async::Task<void>()> action);
  void setFilled(bool filled) {
    filled_ = filled;
    update();
  }
  void setFullWidth(bool fullWidth);
  void setMinimumHeightHint(int height) {
    minHeight_ = height;
    updateGeometry();
  }
  void setColour(QColor colour) {
    colour_ = colour;
    update();
  }
  bool isBusy() const { return once_.busy(); }
  bool hasAction() const { return static_cast<bool>(action_); }
  // The colour of the label and icon in the current theme.
  QColor contentColour() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour_;
  QString icon_;
  bool filled_ = false;
  bool fullWidth_ = true;
  int minHeight_ = 48;
  std::function<void()> action_;
  Once once_;
};

// A brand-blue button as wide as its parent (height 56, radius 16): disabled grey without an
// action; while busy, a white progress ring instead of the content and presses are ignored.
class GradientButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit GradientButton(const QString& label, QWidget* parent = nullptr);
  void setOnPressed(std::function<void()> action);
  void setBusy(bool busy) {
    busy_ = busy;
    update();
  }
  bool isBusy() const { return busy_; }
  void setIconName(const QString& icon) {
    icon_ = icon;
    update();
  }
  // The compact form: smaller height, radius, font and icon.
  void setMetrics(int height, int radius, int fontSize, int iconSize, int gap);
  bool isEnabledLook() const { return static_cast<bool>(action_); }
  // The fill in the current theme.
  QColor fillColour() const;
  // Whether the icon and label are separated by the gap (both present).
  bool showsGap() const { return !icon_.isEmpty() && !text().isEmpty(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> action_;
  QString icon_;
  bool busy_ = false;
  int height_ = 56, radius_ = 16, fontSize_ = 16, iconSize_ = 20, gap_ = 10;
};

}  // namespace dorv::core
