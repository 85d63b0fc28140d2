/*
 * A single driver times all animations and one-shot timers of the process on a replaceable clock.
 * start() registers an Animation, scheduleWake() asks the clock for the earliest moment needed,
 * and the clock then calls tick(), which advances the animations, runs the due timers and
 * schedules again. With nothing pending no wake is set. There is no locking, so all of it belongs
 * on one thread.
 */
#include "platform/ui/animation_driver.h"

#include <QElapsedTimer>
#include <QTimer>

namespace dorv::platform::ui {
namespace {

class QtFrameClock final : public FrameClock {
 public:
  QtFrameClock() {
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (tick_) tick_();
    });
  }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  // Restarting the timer replaces any earlier wake. A time already past becomes a delay of 0,
  // which still goes through the event loop.
  void wakeAt(qint64 ms) override { timer_.start(int(std::max<qint64>(0, ms - nowMs()))); }
  void cancelWake() override { timer_.stop(); }

 private:
  QElapsedTimer elapsed_;
  QTimer timer_;
};

}  // namespace

// Moves time in frames, the last one shortened: 40 ms in frames of 16 stops at 16, 32 and 40, so a
// wake set for 20 fires at 32. frameMs must be positive or the loop does not end.
void ManualFrameClock::advance(qint64 ms, qint64 frameMs) {
  const qint64 end = now_ + ms;
  while (now_ < end) {
    now_ = std::min(end, now_ + frameMs);
    if (wake_ >= 0 && now_ >= wake_ && tick_) {
      // Cleared before the tick, because the tick sets the next wake.
      wake_ = -1;
      tick_();
    }
  }
}

// Never destroyed, so an Animation destroyed during shutdown can still call remove().
AnimationDriver& AnimationDriver::instance() {
  static AnimationDriver* driver = new AnimationDriver();  // lives as long as the process
  return *driver;
}

AnimationDriver::AnimationDriver() { setClock(nullptr); }

void AnimationDriver::setAnimationsEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // Running transitions jump to their end, as if they had been started with animation off.
    auto running = animations_;
    for (Animation* a : running) a->advanceTo(std::numeric_limits<qint64>::max());
  }
}

qint64 AnimationDriver::now() const { return clock_->nowMs(); }

// A null clock selects the Qt one. With the old clock at 5000, a timer due at 5200 and a new clock
// at 0, the shift is -5000 and the timer is due at 200, still 200 ms away.
void AnimationDriver::setClock(std::unique_ptr<FrameClock> clock) {
  if (clock_) clock_->cancelWake();
  const qint64 before = clock_ ? clock_->nowMs() : 0;
  clock_ = clock ? std::move(clock) : std::make_unique<QtFrameClock>();
  clock_->setTickCallback([this] { tick(); });
  // Deadlines were taken on the old clock; keep their remaining time on the new one.
  const qint64 shift = clock_->nowMs() - before;
  for (auto& [id, timer] : timers_) timer.due += shift;
  for (Animation* a : animations_) a->start_ += shift;
  scheduleWake();
}

// The callback runs from a tick, not inside this call, even for a delay of 0 or less.
int AnimationDriver::after(qint64 ms, std::function<void()> callback) {
  const int id = nextTimerId_++;
  timers_[id] = Timer{now() + std::max<qint64>(0, ms), std::move(callback)};
  scheduleWake();
  return id;
}

// An unknown id, or that of a timer which has already fired, is ignored.
void AnimationDriver::cancel(int timerId) {
  timers_.erase(timerId);
  scheduleWake();
}

void AnimationDriver::add(Animation* animation) {
  if (std::find(animations_.begin(), animations_.end(), animation) == animations_.end())
    animations_.push_back(animation);
  scheduleWake();
}

// The wake already set may stay: the tick it causes finds nothing to do and schedules no other.
void AnimationDriver::remove(Animation* animation) {
  animations_.erase(std::remove(animations_.begin(), animations_.end(), animation), animations_.end());
}

void AnimationDriver::tick() {
  ticking_ = true;
  const qint64 t = now();
  auto running = animations_;  // callbacks may start or stop animations
  // The membership test skips animations that an earlier callback stopped or destroyed; the copied
  // pointer may be dangling, so it is compared before it is used.
  for (Animation* a : running)
    if (std::find(animations_.begin(), animations_.end(), a) != animations_.end()) a->advanceTo(t);
  for (;;) {
    // Searches afresh on each round, because a callback may add or cancel timers.
    auto due = std::find_if(timers_.begin(), timers_.end(), [t](const auto& e) { return e.second.due <= t; });
    if (due == timers_.end()) break;
    // Taken out of the map before the call, so the callback can cancel its own id or add timers
    // without destroying itself.
    auto callback = std::move(due->second.callback);
    timers_.erase(due);
    if (callback) callback();
  }
  ticking_ = false;
  scheduleWake();
}

void AnimationDriver::scheduleWake() {
  // Callbacks inside a tick cause no wakes of their own; tick() schedules once at its end.
  if (ticking_) return;
  qint64 wake = -1;
  if (!animations_.empty()) wake = now() + kFrameMs;
  // -1 stands for no wake. With no animations and timers due at 1300 and 1100, the wake is 1100.
  for (const auto& [id, timer] : timers_) wake = wake < 0 ? timer.due : std::min(wake, timer.due);
  if (wake < 0)
    clock_->cancelWake();
  else
    clock_->wakeAt(wake);
}

ManualAnimationClock::ManualAnimationClock(bool animationsEnabled)
    : wasEnabled_(AnimationDriver::instance().animationsEnabled()) {
  auto clock = std::make_unique<ManualFrameClock>();
  // The driver owns the clock; this pointer is valid until the driver's clock is replaced.
  clock_ = clock.get();
  AnimationDriver::instance().setClock(std::move(clock));
  AnimationDriver::instance().setAnimationsEnabled(animationsEnabled);
}

ManualAnimationClock::~ManualAnimationClock() {
  AnimationDriver::instance().setAnimationsEnabled(wasEnabled_);
  AnimationDriver::instance().setClock(nullptr);
}

void ManualAnimationClock::advance(qint64 ms) { clock_->advance(ms, AnimationDriver::kFrameMs); }

Animation::Animation(QObject* parent) : QObject(parent) {}

Animation::~Animation() { AnimationDriver::instance().remove(this); }

// Restarting a running animation replaces its values without a `finished` for the earlier run.
// With animations off or a duration of 0, both signals fire inside this call, so connect first.
void Animation::start(double from, double to, int durationMs, QEasingCurve curve) {
  auto& driver = AnimationDriver::instance();
  from_ = from;
  to_ = to;
  value_ = from;
  duration_ = std::max(0, durationMs);
  curve_ = curve;
  start_ = driver.now();
  running_ = true;
  if (!driver.animationsEnabled() || duration_ == 0) {
    advanceTo(std::numeric_limits<qint64>::max());
    return;
  }
  driver.add(this);
}

void Animation::stop() {
  running_ = false;
  AnimationDriver::instance().remove(this);
}

// The largest qint64 means "jump to the end". Otherwise, 50 ms into a 200 ms run from 0 to 1, t is
// 0.25, and InOutCubic gives 0.0625. The last value is exactly to_, whatever the curve returns.
void Animation::advanceTo(qint64 now) {
  if (!running_) return;
  const double t = duration_ <= 0 || now == std::numeric_limits<qint64>::max()
                       ? 1.0
                       : std::clamp(double(now - start_) / duration_, 0.0, 1.0);
  value_ = t >= 1.0 ? to_ : from_ + (to_ - from_) * curve_.valueForProgress(t);
  // Unregistered before the signals, so a slot that calls start() again stays registered.
  if (t >= 1.0) {
    running_ = false;
    AnimationDriver::instance().remove(this);
  }
  emit valueChanged(value_);
  // Tested again, because a valueChanged slot may have restarted the animation, which then has not
  // finished.
  if (!running_) emit finished();
}

}  // namespace dorv::platform::ui
