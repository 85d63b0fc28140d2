/*
 * These widgets turn the values of an Animation into opacity, size, a cross-fade or a moving
 * highlight. Each one owns its Animation as a Qt child and connects to valueChanged, which stores
 * the new value and asks for a repaint, a new layout or an effect change. AnimatedSize and Sheen
 * also watch another widget through an event filter, to follow its layout requests or its size. An
 * Animation may finish inside start(), so the state that its signals touch has to be ready before
 * that call.
 */
#include "platform/ui/animated.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>

namespace dorv::platform::ui {

// --- AnimatedOpacity --------------------------------------------------------------------------

AnimatedOpacity::AnimatedOpacity(QWidget* child, double opacity, QWidget* parent)
    : QWidget(parent),
      child_(child),
      effect_(new QGraphicsOpacityEffect(this)),
      animation_(new Animation(this)),
      opacity_(opacity),
      target_(opacity) {
  child_->setParent(this);
  // The child takes ownership of the effect.
  child_->setGraphicsEffect(effect_);
  connect(animation_, &Animation::valueChanged, this, &AnimatedOpacity::apply);
  apply(opacity);
}

// Starts from the opacity now shown, not from the former target, so a reversed fade does not jump:
// turned back at 0.4, it runs from 0.4 to 0.
void AnimatedOpacity::setOpacity(double opacity, int durationMs) {
  target_ = std::clamp(opacity, 0.0, 1.0);
  animation_->start(opacity_, target_, durationMs, QEasingCurve::InOutCubic);
}

void AnimatedOpacity::apply(double opacity) {
  opacity_ = opacity;
  effect_->setOpacity(opacity);
  // Fully faded content neither shows nor takes clicks, as if it were not there.
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0.0);
  // At full opacity the effect is switched off, so the child paints directly instead of through an
  // offscreen image.
  effect_->setEnabled(opacity < 1.0);
}

QSize AnimatedOpacity::sizeHint() const { return child_->sizeHint(); }
void AnimatedOpacity::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

// --- AnimatedSize -----------------------------------------------------------------------------

AnimatedSize::AnimatedSize(QWidget* child, int durationMs, QWidget* parent)
    : QWidget(parent), child_(child), animation_(new Animation(this)), duration_(durationMs) {
  child_->setParent(this);
  // A child whose size hint changes receives a LayoutRequest, which is the cue for eventFilter()
  // to start a resize.
  child_->installEventFilter(this);
  // All three sizes start equal, so the first layout shows the child at its full size with no
  // animation.
  current_ = to_ = from_ = childSize();
  connect(animation_, &Animation::valueChanged, this, [this](double t) {
    // `t` runs from 0 to 1 for both dimensions: from 100x20 to 200x60, t = 0.5 gives 150x40.
    current_ = QSize(int(std::round(from_.width() + (to_.width() - from_.width()) * t)),
                     int(std::round(from_.height() + (to_.height() - from_.height()) * t)));
    // Makes the parent layout read sizeHint() again, which is how each step reaches the screen.
    updateGeometry();
  });
}

// A child whose height depends on its width is measured at the box's present width. Before the
// first layout that width may be 0, and the plain hint is used.
QSize AnimatedSize::childSize() const {
  const QSize hint = child_->sizeHint();
  if (child_->hasHeightForWidth() && width() > 0) return {hint.width(), child_->heightForWidth(width())};
  return hint;
}

QSize AnimatedSize::sizeHint() const { return current_; }

void AnimatedSize::resizeEvent(QResizeEvent*) {
  // The child keeps its full size and is clipped while the box grows or shrinks around it.
  const QSize target = childSize();
  // With a box 30 high and a child that needs 80, the child gets 80 and its lower 50 are clipped.
  child_->setGeometry(0, 0, width(), std::max(height(), target.height()));
}

bool AnimatedSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && event->type() == QEvent::LayoutRequest) {
    const QSize target = childSize();
    // Compared with the target rather than the current size, so repeated layout requests do not
    // restart a running animation. A new target starts from the size now shown.
    if (target != to_) {
      from_ = current_;
      to_ = target;
      animation_->start(0.0, 1.0, duration_, QEasingCurve::InOutCubic);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- CrossFadeSwitcher ------------------------------------------------------------------------

class CrossFadeSwitcher::FadeOverlay final : public QWidget {
 public:
  // Lets clicks through to the new child while the old picture is still fading.
  explicit FadeOverlay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QPixmap pixmap;
  double opacity = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pixmap.isNull() || opacity <= 0) return;
    QPainter p(this);
    p.setOpacity(opacity);
    p.drawPixmap(0, 0, pixmap);
  }
};

CrossFadeSwitcher::CrossFadeSwitcher(QWidget* parent)
    : QWidget(parent), overlay_(new FadeOverlay(this)), animation_(new Animation(this)) {
  overlay_->hide();
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    overlay_->opacity = v;
    overlay_->update();
  });
  // Frees the picture as soon as it has faded, rather than holding it until the next switch.
  connect(animation_, &Animation::finished, this, [this] {
    overlay_->hide();
    overlay_->pixmap = QPixmap();
  });
}

// The old widget is deleted during this call, so callers must not keep pointers to it. A null
// widget leaves the switcher empty while the old picture fades.
void CrossFadeSwitcher::setCurrent(QWidget* widget, int durationMs) {
  // Without this return the widget would be deleted below and then shown again.
  if (widget == current_) return;
  if (current_) {
    // The old child is kept only as a picture that fades out over the new one.
    overlay_->pixmap = current_->isVisible() && current_->width() > 0 ? current_->grab() : QPixmap();
    delete current_;
  }
  current_ = widget;
  if (current_) {
    current_->setParent(this);
    current_->setGeometry(rect());
    current_->show();
  }
  overlay_->setGeometry(rect());
  overlay_->opacity = 1.0;
  overlay_->show();
  // Needed on each switch, because a newly parented child is stacked above its siblings and would
  // hide the fading picture.
  overlay_->raise();
  updateGeometry();
  // Must come last: with a duration of 0 or animations off, `finished` fires inside start() and
  // hides the overlay, and a later show() would leave it up.
  animation_->start(1.0, 0.0, durationMs, QEasingCurve::InOutCubic);
}

bool CrossFadeSwitcher::isFading() const { return animation_->isRunning(); }

QSize CrossFadeSwitcher::sizeHint() const { return current_ ? current_->sizeHint() : QSize(); }

void CrossFadeSwitcher::resizeEvent(QResizeEvent*) {
  if (current_) current_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

void CrossFadeSwitcher::paintEvent(QPaintEvent*) {}

// --- Sheen ------------------------------------------------------------------------------------

void paintSheen(QPainter& painter, const QRectF& rect, double phase, QColor highlight) {
  // For a 200x100 rectangle at the origin the band is 120 wide: x is -120 at phase 0, wholly to
  // the left, and 320 at phase 1, past the right edge. The highlight thus enters and leaves out of
  // sight.
  const double band = std::max(rect.width(), rect.height()) * 0.6;
  const double x = rect.left() - band + phase * (rect.width() + 2 * band);
  QLinearGradient g(QPointF(x, rect.top()), QPointF(x + band, rect.top() + band * 0.25));
  // The ends keep the highlight's colour at alpha 0. The gradient extends these end colours, so
  // filling the whole rectangle leaves the area beyond the band unchanged.
  QColor clear = highlight;
  clear.setAlpha(0);
  g.setColorAt(0.0, clear);
  g.setColorAt(0.5, highlight);
  g.setColorAt(1.0, clear);
  painter.fillRect(rect, g);
}

Sheen::Sheen(QWidget* covered, QColor highlight, int periodMs)
    : QWidget(covered), highlight_(highlight), period_(periodMs), animation_(new Animation(this)) {
  setObjectName("sheen");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  covered->installEventFilter(this);
  setGeometry(covered->rect());
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    phase_ = v;
    update();
  });
  // Each finished pass starts the next one, which makes the loop.
  connect(animation_, &Animation::finished, this, [this] {
    if (isVisible()) restart();
  });
  connect(&UiSettings::instance(), &UiSettings::changed, this, &Sheen::restart);
  show();
}

bool Sheen::isRunning() const { return animation_->isRunning(); }

// Starts the loop or settles on a still picture. The test for disabled animations is essential:
// start() would then finish at once, and `finished` would call back here without end.
void Sheen::restart() {
  if (!isVisible() || UiSettings::instance().reduceAnimations() || !AnimationDriver::instance().animationsEnabled()) {
    animation_->stop();
    phase_ = 0.5;  // a still highlight in the middle
    update();
    return;
  }
  // A running pass is left alone, so an unrelated settings change does not make the sheen jump
  // back.
  if (!animation_->isRunning()) animation_->start(0.0, 1.0, period_, QEasingCurve::Linear);
}

void Sheen::showEvent(QShowEvent*) { restart(); }
// stop() emits no `finished`, so the loop stays off until showEvent() restarts it.
void Sheen::hideEvent(QHideEvent*) { animation_->stop(); }

bool Sheen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void Sheen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSheen(p, rect(), phase_, highlight_);
}

}  // namespace dorv::platform::ui
