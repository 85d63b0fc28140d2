// The one switch for page transitions: run them in real time, finish them at once (animations
// off: tests, reduced motion), or step them by hand (tests that look at a frame in between).
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <vector>

namespace dorv::platform::router {

class TimedTransition;

class TransitionControl : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Animated,   // real time, on Qt's animation timer
        Instant,    // every transition ends as it starts
        Manual,     // transitions stand still until advance() moves them
    };

    explicit TransitionControl(Mode mode = Mode::Animated, QObject* parent = nullptr);
    ~TransitionControl() override;

    // The control navigators use when they are given none.
    static TransitionControl* shared();

    Mode mode() const { return mode_; }
    // Running transitions are finished when the mode changes.
    void setMode(Mode mode);
    bool animationsEnabled() const { return mode_ != Mode::Instant; }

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
// single finish call. Owned by whoever started it; destroying it stops it without finishing.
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
    QPointer<QVariantAnimation> animation_;
};

}  // namespace dorv::platform::router
