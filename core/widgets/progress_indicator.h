// The small circular progress indicator: a turning arc on a thin ring, for short waits inside
// controls and on the splash page (where a whole climbing figure would be too much).
#pragma once

#include <QColor>
#include <QWidget>

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::core {

class CircularProgressIndicator final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTurnMs = 1400;

  // An invalid colour draws in the brand blue.
  CircularProgressIndicator(int size, qreal stroke, QColor colour = QColor(), QWidget* parent = nullptr);
  int diameter() const { return size_; }
  qreal strokeWidth() const { return stroke_; }
  QColor colour() const;
  void setColour(QColor colour);
  double value() const { return value_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void restart();
  int size_;
  qreal stroke_;
  QColor colour_;
  double value_ = 0;
  platform::ui::Animation* animation_;
};

}  // namespace dorv::core
