/*
 * Paints a moving backdrop in the phase's colour behind a child widget that fills it: a grid, a
 * sweeping band, twinkling marks and an edge glow over the theme's background. setPhase() sets the
 * colour, strength and pulse period, the show and hide events tell the PulseClock whether it is
 * wanted, and paintEvent() draws from both. While the clock is inactive only the background is
 * painted.
 */
#include "features/training/presentation/widgets/disco.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "platform/ui/animation_driver.h"

namespace dorv::training {

DiscoBackdrop::DiscoBackdrop(QWidget* child, QWidget* parent)
    : QWidget(parent), clock_(new PulseClock(this)), createdMs_(platform::ui::AnimationDriver::instance().now()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

void DiscoBackdrop::setPhase(const QColor& colour, int periodMs, double intensity) {
  colour_ = colour;
  intensity_ = std::clamp(intensity, 0.0, 1.0);
  clock_->setPeriod(periodMs);
  update();
}

void DiscoBackdrop::setEnabledLook(bool enabled) {
  enabled_ = enabled;
  clock_->setWanted(enabled);
}

void DiscoBackdrop::showEvent(QShowEvent*) { clock_->setWanted(enabled_); }
void DiscoBackdrop::hideEvent(QHideEvent*) { clock_->setWanted(false); }

void DiscoBackdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), core::AppColorsX::col(this).background);
  if (!clock_->active()) return;
  // The pulse follows the phase's period, while elapsed counts seconds from construction, so a
  // phase change does not make the band or the marks jump.
  const double p = clock_->pulse();
  const double elapsed = double(platform::ui::AnimationDriver::instance().now() - createdMs_) / 1000.0;
  constexpr int kCell = 48;
  QColor line = colour_;
  line.setAlphaF(std::clamp(0.04 + 0.10 * intensity_ * p, 0.0, 1.0));
  painter.setPen(QPen(line, 1));
  for (int x = 0; x < width(); x += kCell) painter.drawLine(x, 0, x, height());
  for (int y = 0; y < height(); y += kCell) painter.drawLine(0, y, width(), y);
  // A brighter band sweeping left to right at its own pace.
  const double sweep = std::fmod(elapsed * 120.0, double(width() + 240)) - 120.0;
  // The band reaches 120 to each side of sweep, which moves 120 pixels a second. At width 360 its
  // centre runs from -120 to 480 in 5 seconds, so it starts and ends just outside the widget and
  // the wrap is not seen.
  QLinearGradient band(sweep - 120, 0, sweep + 120, 0);
  QColor bright = colour_;
  bright.setAlphaF(0.0);
  band.setColorAt(0, bright);
  bright.setAlphaF(std::clamp(0.08 * intensity_, 0.0, 1.0));
  band.setColorAt(0.5, bright);
  bright.setAlphaF(0.0);
  band.setColorAt(1, bright);
  painter.fillRect(rect(), band);
  // Twinkling marks at a fixed pseudo-random choice of crossings.
  painter.setRenderHint(QPainter::Antialiasing);
  for (int x = 0, i = 0; x < width(); x += kCell)
    for (int y = 0; y < height(); y += kCell, ++i) {
      // The unsigned product wraps, which scatters the picks. Only i decides, so repaints at an
      // unchanged size choose the same marks, and crossing 0 is one of them.
      if ((i * 2654435761u) % 7 != 0) continue;
      QColor mark = colour_;
      mark.setAlphaF(std::clamp(0.25 * intensity_ * (0.5 + 0.5 * std::sin(elapsed * 3 + i)), 0.0, 1.0));
      painter.setPen(Qt::NoPen);
      painter.setBrush(mark);
      painter.drawEllipse(QPointF(x, y), 2.0, 2.0);
    }
  QRadialGradient vignette(rect().center(), std::max(width(), height()) * 0.75);
  QColor edge = colour_;
  edge.setAlphaF(0.0);
  vignette.setColorAt(0.6, edge);
  edge.setAlphaF(std::clamp(0.06 + 0.08 * intensity_ * p, 0.0, 1.0));
  vignette.setColorAt(1.0, edge);
  painter.fillRect(rect(), vignette);
}

}  // namespace dorv::training
