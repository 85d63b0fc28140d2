// The waiting indicator: a ring in the brand blue with a turning arc. A stand-in for the animated
// climber of the shared widgets; the arc turns on the application's scheduler.
#pragma once

#include <QColor>
#include <QWidget>

#include "platform/async/scheduler.h"

namespace dorv::core {

class ClimberLoader final : public QWidget {
 public:
  explicit ClimberLoader(int size = 56, QWidget* parent = nullptr, qreal stroke = 0, QColor color = QColor(0xFF1769CC));

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  qreal stroke_;
  QColor color_;
  int angle_ = 0;
  platform::async::ScopedTimer timer_;
};

}  // namespace dorv::core
