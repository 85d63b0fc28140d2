/*
 * Moves transitions through elapsed milliseconds towards at most one finish callback. start()
 * registers a transition with its control, then an animation feeds setElapsed(), or advance() does
 * so by hand. Finishing and destruction both take it off the control's list, which holds plain
 * pointers it does not own.
 */
#include "platform/router/transition_control.h"

#include "platform/ui/animation_driver.h"

#include <QEasingCurve>

#include <algorithm>

namespace dorv::platform::router {

TransitionControl::TransitionControl(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {}

// Running transitions hold a QPointer to their control and stop asking it once it is gone.
TransitionControl::~TransitionControl() = default;

bool TransitionControl::animationsEnabled() const {
  if (mode_ == Mode::Instant) return false;
  return mode_ == Mode::Manual || ui::AnimationDriver::instance().animationsEnabled();
}

void TransitionControl::setMode(Mode mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  // The new mode is already set, so transitions started by finish callbacks follow it.
  finishAll();
}

void TransitionControl::advance(int ms) {
  // A finishing transition may start or end others; step a copy and skip those that went away.
  const auto snapshot = running_;
  for (auto* transition : snapshot) {
    if (std::find(running_.begin(), running_.end(), transition) == running_.end()) continue;
    transition->setElapsed(transition->elapsed() + ms);
  }
}

// Each finish() detaches its transition before the callback runs, so the loop also ends those that
// callbacks add.
void TransitionControl::finishAll() {
  while (!running_.empty()) running_.front()->finish();
}

void TransitionControl::attach(TimedTransition* transition) { running_.push_back(transition); }

void TransitionControl::detach(TimedTransition* transition) {
  running_.erase(std::remove(running_.begin(), running_.end(), transition), running_.end());
}

TimedTransition::TimedTransition(TransitionControl* control, int durationMs, std::function<void(qreal)> onTick,
                                 std::function<void()> onFinish)
    : control_(control),
      duration_(std::max(0, durationMs)),
      onTick_(std::move(onTick)),
      onFinish_(std::move(onFinish)) {}

TimedTransition::~TimedTransition() {
  if (control_) control_->detach(this);
  if (animation_) {
    animation_->stop();
    animation_->deleteLater();
  }
}

void TimedTransition::start() {
  if (duration_ == 0 || !control_ || !control_->animationsEnabled()) {
    finish();
    return;
  }
  control_->attach(this);
  if (onTick_) onTick_(0.0);
  if (control_->mode() == TransitionControl::Mode::Animated) {
    // Linear milliseconds: the navigator applies each transition's own curve to the share.
    auto* animation = new ui::Animation();
    QObject::connect(animation, &ui::Animation::valueChanged, animation, [this](double value) {
      const int ms = static_cast<int>(value);
      // The final value is left to the finished signal, so the end comes from there.
      if (!finished_ && ms < duration_) setElapsed(ms);
    });
    QObject::connect(animation, &ui::Animation::finished, animation, [this] { finish(); });
    animation_ = animation;
    animation->start(0, duration_, duration_, QEasingCurve::Linear);
  }
}

void TimedTransition::setElapsed(int ms) {
  if (finished_) return;
  // With a duration of 200, 50 ticks 0.25, while 150 + 80 = 230 is clamped to 200 and finishes.
  elapsed_ = std::clamp(ms, 0, duration_);
  if (elapsed_ >= duration_) {
    finish();
    return;
  }
  if (onTick_) onTick_(static_cast<qreal>(elapsed_) / duration_);
}

void TimedTransition::finish() {
  if (finished_) return;
  // Set before the callback runs, so a nested finish() or setElapsed() returns at once.
  finished_ = true;
  elapsed_ = duration_;
  if (control_) control_->detach(this);
  if (animation_) {
    animation_->disconnect();
    animation_->stop();
    // Deletion is deferred because this call may come from one of the animation's own signals.
    animation_->deleteLater();
    animation_ = nullptr;
  }
  // Moved to a local so the callable outlives this object if the callback destroys it.
  auto onFinish = std::move(onFinish_);
  if (onFinish) onFinish();  // may destroy this object: nothing below touches it
}

}  // namespace dorv::platform::router
