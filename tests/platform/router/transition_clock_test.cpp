// Page transitions tick on the toolkit's animation driver: its manual clock steps them and its
// switch ends them, together with every other animation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/router/transition_control.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/fake_time.h"

namespace dorv::platform::router {
namespace {

using ui::AnimationDriver;

// The callbacks write into this by reference, so it has to outlive the transition; the tests
// declare it before the transition for that reason.
struct Recorded {
  std::vector<qreal> ticks;
  int finishes = 0;
};

// Wires both callbacks to out and starts the transition before handing it over, so ticks and a
// finish that happen inside start() are recorded as well.
std::unique_ptr<TimedTransition> startTransition(TransitionControl& control, int durationMs, Recorded& out) {
  auto transition = std::make_unique<TimedTransition>(
      &control, durationMs, [&out](qreal share) { out.ticks.push_back(share); }, [&out] { ++out.finishes; });
  transition->start();
  return transition;
}

TEST(TransitionClockTest, AnimatedTransitionsStepWithTheManualAnimationClock) {
  // Steps in whole frames (16 ms), so each lands on a tick of the clock.
  struct Case {
    const char* name;
    int durationMs;
    int stepMs;
    // Elapsed time stops at the duration: a 400 ms step through a 320 ms transition reads 320, not
    // 400.
    int elapsedAfterStep;
    bool finishedAfterStep;
  };
  const Case cases[] = {
      {"a quarter of 320 ms", 320, 80, 80, false},
      {"half of 320 ms", 320, 160, 160, false},
      {"past the end", 320, 400, 320, true},
  };
  for (const Case& c : cases) {
    // Declared first in each round so that it is destroyed last, after the transition and its
    // control.
    dorv::test::FakeTime time;
    TransitionControl control(TransitionControl::Mode::Animated);
    Recorded recorded;
    auto transition = startTransition(control, c.durationMs, recorded);
    // An assertion, because front() on an empty vector is undefined.
    ASSERT_FALSE(recorded.ticks.empty()) << c.name;
    EXPECT_DOUBLE_EQ(recorded.ticks.front(), 0.0) << c.name;
    EXPECT_EQ(control.runningCount(), 1) << c.name;
    EXPECT_EQ(AnimationDriver::instance().runningAnimations(), 1) << c.name << ": on the shared driver";

    time.advance(std::chrono::milliseconds(c.stepMs));
    EXPECT_EQ(transition->elapsed(), c.elapsedAfterStep) << c.name;
    EXPECT_EQ(transition->finished(), c.finishedAfterStep) << c.name;
    EXPECT_EQ(recorded.finishes, c.finishedAfterStep ? 1 : 0) << c.name;
    // While running, the last share is elapsed over duration: 80 / 320 = 0.25 and 160 / 320 = 0.5.
    if (!c.finishedAfterStep) {
      EXPECT_DOUBLE_EQ(recorded.ticks.back(), qreal(c.elapsedAfterStep) / c.durationMs) << c.name;
    }

    // One more full duration carries each case past its end. For the case that had already
    // finished, the count staying at 1 shows that further time does not finish it again.
    time.advance(std::chrono::milliseconds(c.durationMs));
    EXPECT_TRUE(transition->finished()) << c.name;
    EXPECT_EQ(recorded.finishes, 1) << c.name << ": finished once";
    EXPECT_EQ(control.runningCount(), 0) << c.name;
    EXPECT_EQ(AnimationDriver::instance().runningAnimations(), 0) << c.name;
  }
}

TEST(TransitionClockTest, TheDriversSwitchEndsTransitionsAtOnceAndWhileTheyRun) {
  {
    // Animations are off before start() is called, so it goes straight to the finish callback
    // without a single tick, not even the one for 0.
    dorv::test::FakeTime time(/*animationsEnabled=*/false);
    TransitionControl control(TransitionControl::Mode::Animated);
    EXPECT_FALSE(control.animationsEnabled());
    Recorded recorded;
    auto transition = startTransition(control, 300, recorded);
    EXPECT_TRUE(transition->finished()) << "ends as it starts";
    EXPECT_TRUE(recorded.ticks.empty());
    EXPECT_EQ(recorded.finishes, 1);
    EXPECT_EQ(control.runningCount(), 0);
  }
  {
    dorv::test::FakeTime time;
    TransitionControl control(TransitionControl::Mode::Animated);
    EXPECT_TRUE(control.animationsEnabled());
    Recorded recorded;
    auto transition = startTransition(control, 300, recorded);
    // Three frames of 16 ms, far short of 300 ms, so the finish below can only come from the
    // switch.
    time.advance(std::chrono::milliseconds(48));
    ASSERT_FALSE(transition->finished());
    // No time is advanced after this call: the finish must happen within it.
    AnimationDriver::instance().setAnimationsEnabled(false);
    EXPECT_TRUE(transition->finished()) << "switching animations off ends what runs";
    EXPECT_EQ(recorded.finishes, 1);
    EXPECT_EQ(control.runningCount(), 0);
  }
}

TEST(TransitionClockTest, ADestroyedTransitionLeavesTheDriverAndIsNotFinished) {
  dorv::test::FakeTime time;
  TransitionControl control(TransitionControl::Mode::Animated);
  Recorded recorded;
  auto transition = startTransition(control, 300, recorded);
  time.advance(std::chrono::milliseconds(32));
  transition.reset();
  EXPECT_EQ(control.runningCount(), 0);
  // Together 432 ms have passed, more than the 300 ms duration, so a transition still on the
  // driver would have reported its finish by now.
  time.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(recorded.finishes, 0);
  EXPECT_EQ(AnimationDriver::instance().runningAnimations(), 0);
}

}  // namespace
}  // namespace dorv::platform::router
