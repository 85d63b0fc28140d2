// How page transitions run: on the toolkit's animation driver, finished at once, or stepped by hand
// (tests that look at a frame in between). Animated transitions tick on the driver's clock, so the
// driver's switch (animations off: tests, reduced motion) ends them too, and a test's manual
// animation clock steps them with every other animation.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::platform::router {

class TimedTransition;

class TransitionControl : public QObject {
  Q_OBJECT
 public:
  enum class Mode {
    Animated,  // on the animation driver's clock; instant while the driver's animations are off
    Instant,   // every transition ends as it starts
    Manual,    // transitions stand still until advance() moves them
  };

  explicit TransitionControl(Mode mode = Mode::Animated, QObject* parent = nullptr);
  ~TransitionControl() override;

  Mode mode() const { return mode_; }
  // Running transitions are finished when the mode changes.
  void setMode(Mode mode);
  // False in Instant mode and, in Animated mode, while the animation driver's switch is off.
  bool animationsEnabled() const;

  // Manual mode: moves every running transition on by `ms` milliseconds (ending those it passes).
  void advance(int ms);
  // Ends every running transition now.
  void finishAll();
  int runningCount() const { return static_cast<int>(running_.size()); }

 private:
  friend class TimedTransition;
  void attach(TimedTransition* transition);
  void detach(TimedTransition* transition);

  Mode mode_;
  std::vector<TimedTransition*> running_;
};

// One running transition: time from 0 to its duration, reported as a linear share 0..1, then a
// single finish call (at once without a control). Owned by whoever started it; destroying it stops
// it without finishing.
class TimedTransition {
 public:
  TimedTransition(TransitionControl* control, int durationMs, std::function<void(qreal)> onTick,
                  std::function<void()> onFinish);
  ~TimedTransition();
  TimedTransition(const TimedTransition&) = delete;
  TimedTransition& operator=(const TimedTransition&) = delete;

  void start();
  void setElapsed(int ms);
  int elapsed() const { return elapsed_; }
  int duration() const { return duration_; }
  bool finished() const { return finished_; }
  // Jumps to the end. The finish callback may destroy this object.
  void finish();

 private:
  QPointer<TransitionControl> control_;
  int duration_;
  int elapsed_ = 0;
  bool finished_ = false;
  std::function<void(qreal)> onTick_;
  std::function<void()> onFinish_;
  QPointer<ui::Animation> animation_;
};

}  // namespace dorv::platform::router
