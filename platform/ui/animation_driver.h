// One clock for every animation and UI timer of the toolkit, so that a single switch turns animation
// off (tests, reduced motion) and tests can step time by hand instead of waiting for it.
#pragma once

#include <QEasingCurve>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dorv::platform::ui {

// Where the driver's time comes from. The driver asks to be woken at a moment; the clock calls the
// tick callback at or after it. Replaceable so that the driver can later run on the app's scheduler.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual qint64 nowMs() const = 0;
  virtual void wakeAt(qint64 ms) = 0;  // replaces any earlier request
  virtual void cancelWake() = 0;
  void setTickCallback(std::function<void()> tick) { tick_ = std::move(tick); }

 protected:
  std::function<void()> tick_;
};

// A clock that only moves when told to; `advance` ticks in frame-sized steps so animations pass
// through their intermediate values as they would on screen.
class ManualFrameClock final : public FrameClock {
 public:
  qint64 nowMs() const override { return now_; }
  void wakeAt(qint64 ms) override { wake_ = ms; }
  void cancelWake() override { wake_ = -1; }
  void advance(qint64 ms, qint64 frameMs = 16);

 private:
  qint64 now_ = 0;
  qint64 wake_ = -1;
};

class Animation;

class AnimationDriver final : public QObject {
  Q_OBJECT
 public:
  static AnimationDriver& instance();

  // Off: every animation jumps to its end when started; timers still run.
  bool animationsEnabled() const { return enabled_; }
  void setAnimationsEnabled(bool enabled);

  qint64 now() const;
  void setClock(std::unique_ptr<FrameClock> clock);  // nullptr restores the real clock
  FrameClock& clock() { return *clock_; }

  // UI timers on the same clock (note durations, idle detection); ids are never 0.
  int after(qint64 ms, std::function<void()> callback);
  void cancel(int timerId);

  int runningAnimations() const { return int(animations_.size()); }
  static constexpr int kFrameMs = 16;

 private:
  friend class Animation;
  AnimationDriver();
  void add(Animation* animation);
  void remove(Animation* animation);
  void tick();
  void scheduleWake();

  std::unique_ptr<FrameClock> clock_;
  std::vector<Animation*> animations_;
  struct Timer {
    qint64 due;
    std::function<void()> callback;
  };
  std::map<int, Timer> timers_;
  int nextTimerId_ = 1;
  bool enabled_ = true;
  bool ticking_ = false;
};

// Tests: installs a manual clock (and optionally switches animation off) for its lifetime.
class ManualAnimationClock {
 public:
  explicit ManualAnimationClock(bool animationsEnabled = true);
  ~ManualAnimationClock();
  ManualAnimationClock(const ManualAnimationClock&) = delete;
  ManualAnimationClock& operator=(const ManualAnimationClock&) = delete;
  void advance(qint64 ms);

 private:
  ManualFrameClock* clock_;
  bool wasEnabled_;
};

// A value running from `from` to `to` over a duration along a curve, ticked by the shared driver.
class Animation final : public QObject {
  Q_OBJECT
 public:
  explicit Animation(QObject* parent = nullptr);
  ~Animation() override;

  void start(double from, double to, int durationMs, QEasingCurve curve = QEasingCurve::OutCubic);
  void stop();  // stays where it is, no finished()
  bool isRunning() const { return running_; }
  double value() const { return value_; }
  double target() const { return to_; }

 signals:
  void valueChanged(double value);
  void finished();

 private:
  friend class AnimationDriver;
  void advanceTo(qint64 now);

  double from_ = 0, to_ = 0, value_ = 0;
  qint64 start_ = 0;
  int duration_ = 0;
  QEasingCurve curve_;
  bool running_ = false;
};

}  // namespace dorv::platform::ui
