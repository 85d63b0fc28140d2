#include "core/widgets/climber_loader.h"

#include <QPainter>

namespace dorv::core {

using namespace std::chrono_literals;

ClimberLoader::ClimberLoader(int size, QWidget* parent, qreal stroke, QColor color)
    : QWidget(parent), stroke_(stroke > 0 ? stroke : size / 12.0), color_(color) {
  setObjectName(QStringLiteral("climberLoader"));
  setFixedSize(size, size);
}

void ClimberLoader::showEvent(QShowEvent*) {
  auto& scheduler = platform::async::defaultScheduler();
  timer_ = platform::async::ScopedTimer(scheduler, scheduler.every(40ms, [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  }));
}

void ClimberLoader::hideEvent(QHideEvent*) { timer_.cancel(); }

void ClimberLoader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(stroke_ / 2, stroke_ / 2, -stroke_ / 2, -stroke_ / 2);
  QColor track = color_;
  track.setAlphaF(0.15);
  painter.setPen(QPen(track, stroke_));
  painter.drawEllipse(box);
  painter.setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(box, (90 - angle_) * 16, -100 * 16);
}

}  // namespace dorv::core
