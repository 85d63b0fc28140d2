/*
 * Draws a card's glow from a clock that repeats a linear 0 to 1 animation. Its steps ask the owner
 * widget to repaint, and the paint turns the position into a pulse and the pulse into alphas. Show
 * and hide events, the enabled switch and the settings' change signal lead to one check, which
 * starts or stops the clock.
 */
#include "features/training/presentation/widgets/phase_pulse.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"

namespace dorv::training {

namespace {
constexpr int kGlow = 10;  // room around the child for the glow
}

PulseClock::PulseClock(QWidget* owner) : QObject(owner), owner_(owner), animation_(new platform::ui::Animation(this)) {
  connect(animation_, &platform::ui::Animation::valueChanged, owner_, [this] { owner_->update(); });
  connect(animation_, &platform::ui::Animation::finished, this, [this] {
    // The restart makes the period repeat. sync() clears active_ before it stops the animation, so
    // a finished signal raised by the stop would not start it again.
    if (active_) animation_->start(0, 1, periodMs_, QEasingCurve::Linear);
  });
  connect(&platform::ui::UiSettings::instance(), &platform::ui::UiSettings::changed, this, [this] { sync(); });
}

// A new period takes over in mid-cycle without a jump: at position 0.25, a change to 2000 ms runs
// the rest in 0.75 * 2000 + 1 = 1501 ms. The added 1 keeps the duration above zero.
void PulseClock::setPeriod(int periodMs) {
  if (periodMs == periodMs_) return;
  periodMs_ = std::max(periodMs, 1);
  if (active_)
    animation_->start(animation_->value(), 1, int((1 - animation_->value()) * periodMs_) + 1, QEasingCurve::Linear);
}

void PulseClock::setWanted(bool wanted) {
  wanted_ = wanted;
  sync();
}

void PulseClock::sync() {
  const bool active = wanted_ && owner_->isVisible() && platform::ui::AnimationDriver::instance().animationsEnabled() &&
                      !platform::ui::UiSettings::instance().reduceAnimations();
  // Calls that change nothing must not restart the animation, or the pulse would jump back to its
  // beginning.
  if (active == active_) return;
  active_ = active;
  if (active)
    animation_->start(0, 1, periodMs_, QEasingCurve::Linear);
  else
    animation_->stop();
  // A stopped animation brings no more steps, so the last glow would stay on screen without this
  // repaint.
  owner_->update();
}

double PulseClock::pulse() const {
  if (!active_) return 0;
  // Positions 0, 0.5 and 1 give 0, 1 and 0, so the restart at 0 joins the end of the period
  // smoothly.
  return 0.5 - 0.5 * std::cos(2 * M_PI * animation_->value());
}

PhasePulse::PhasePulse(QWidget* child, int cornerRadius, QWidget* parent)
    : QWidget(parent), child_(child), clock_(new PulseClock(this)), radius_(cornerRadius) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kGlow, kGlow, kGlow, kGlow);
  layout->addWidget(child);
}

void PhasePulse::setPhase(const QColor& colour, int periodMs, double intensity) {
  colour_ = colour;
  intensity_ = std::clamp(intensity, 0.0, 1.0);
  clock_->setPeriod(periodMs);
  update();
}

void PhasePulse::setEnabledLook(bool enabled) {
  enabled_ = enabled;
  clock_->setWanted(enabled);
}

// Hiding withdraws the wish but leaves enabled_ alone, so the next show restores what
// setEnabledLook last asked for.
void PhasePulse::showEvent(QShowEvent*) { clock_->setWanted(enabled_); }
void PhasePulse::hideEvent(QHideEvent*) { clock_->setWanted(false); }

void PhasePulse::paintEvent(QPaintEvent*) {
  if (!clock_->active()) return;
  const double p = clock_->pulse();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF inner = QRectF(child_->geometry()).adjusted(1, 1, -1, -1);
  // The translucent rings go from the widest inward and overlap, so the glow is densest beside the
  // child. The last factor is 0.2 at i = 10 and 1 at i = 2.
  for (int i = kGlow; i > 0; i -= 2) {
    QColor c = colour_;
    c.setAlphaF(std::clamp(0.05 * intensity_ * p * (kGlow - i + 2) / kGlow, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRoundedRect(inner.adjusted(-i, -i, i, i), radius_ + i, radius_ + i);
  }
  QColor rim = colour_;
  // The rim never fades out entirely: it rests at alpha 0.25 and, at intensity 0.5, peaks at 0.5.
  rim.setAlphaF(std::clamp(0.25 + 0.5 * intensity_ * p, 0.0, 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(rim, 1.5));
  painter.drawRoundedRect(inner, radius_, radius_);
}

}  // namespace dorv::training
