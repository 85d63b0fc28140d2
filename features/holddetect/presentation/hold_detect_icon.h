// The hold-recognition feature's icon ("assets/images/hold_detect_icon.svg"), tinted with one
// colour wherever the drawing is opaque.
#pragma once

#include <QColor>
#include <QWidget>

namespace dorv::holddetect {

void paintHoldDetectIcon(QPainter& painter, const QRectF& rect, const QColor& colour);

class HoldDetectIcon final : public QWidget {
  Q_OBJECT
 public:
  HoldDetectIcon(QColor colour, int size, QWidget* parent = nullptr);
  void setColour(QColor colour);
  QColor colour() const { return colour_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour_;
  int size_;
};

}  // namespace dorv::holddetect
