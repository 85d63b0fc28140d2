/*
 * Paints an arc whose length and angle both follow value_, which an animation moves from 0 to 1 in
 * each cycle. The end of a cycle starts the next one while the widget is visible and animations
 * are on. Showing the widget starts the cycle and hiding it stops the animation, so a hidden
 * indicator asks for no repaints. With animations off, value_ stays at 0 and a still quarter arc
 * is drawn.
 */
#include "core/widgets/progress_indicator.h"

#include <QPainter>

#include <cmath>

#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"

namespace dorv::core {

namespace ui = platform::ui;

CircularProgressIndicator::CircularProgressIndicator(int size, qreal stroke, QColor colour, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), colour_(colour), animation_(new ui::Animation(this)) {
  setFixedSize(size, size);
  onLanguageChange(this, [this] { setAccessibleName(l10nOf(this).commonLoading()); });
  // Clicks pass through to the control the indicator lies on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(animation_, &ui::Animation::valueChanged, this, [this](double v) {
    if (v == value_) return;
    value_ = v;
    update();
  });
  connect(animation_, &ui::Animation::finished, this, [this] {
    // Turns again from the start; with animation switched off it rests.
    if (ui::AnimationDriver::instance().animationsEnabled() && isVisible()) restart();
  });
}

QColor CircularProgressIndicator::colour() const { return colour_.isValid() ? colour_ : QColor::fromRgba(kBrandBlue); }

void CircularProgressIndicator::setColour(QColor colour) {
  colour_ = colour;
  update();
}

void CircularProgressIndicator::restart() {
  value_ = 0;
  animation_->start(0, 1, kTurnMs, QEasingCurve::Linear);
}

void CircularProgressIndicator::showEvent(QShowEvent*) {
  // A cycle already running is left alone, as a restart would make the arc jump back.
  if (!animation_->isRunning() && ui::AnimationDriver::instance().animationsEnabled()) restart();
}

void CircularProgressIndicator::hideEvent(QHideEvent*) { animation_->stop(); }

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on its path, so half the stroke would fall outside the widget: size 20 with
  // stroke 2 draws along a ring from 1 to 19.
  const qreal inset = stroke_ / 2;
  const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // The arc grows and shrinks (between 90° and 270°) while the whole turns once a cycle.
  const double sweep = 90 + 180 * (0.5 - 0.5 * std::cos(2 * M_PI * value_));
  const double start = 90 - 360 * value_ - 180 * value_;
  p.setPen(QPen(colour(), stroke_, Qt::SolidLine, Qt::RoundCap));
  // drawArc() counts in sixteenths of a degree, and a negative span runs clockwise: a 90° sweep
  // becomes -1440.
  p.drawArc(ring, int(start * 16), int(-sweep * 16));
}

}  // namespace dorv::core
