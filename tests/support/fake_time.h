// Every clock a widget test needs, by hand, for the test's lifetime: the fake scheduler as the
// default scheduler (timers, debounces, timeouts), manual frame hooks (post-frame callbacks run when
// the test ends a frame) and the manual animation clock (animations and page transitions).
//
//   dorv::test::FakeTime time;          // animations on, standing still until time moves
//   time.advance(std::chrono::milliseconds(300));   // timers and animations move together
//   time.frames.endFrame();
#pragma once

#include <chrono>

#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/scheduler.h"
#include "platform/ui/animation_driver.h"

namespace dorv::test {

class FakeTime {
 public:
  // `animationsEnabled` false: the driver's switch is off, so every animation ends as it starts.
  explicit FakeTime(bool animationsEnabled = true) : animations(animationsEnabled) {}
  ~FakeTime() { platform::async::setFrameHooks(previousFrames_); }
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;

  // Moves the scheduler's time and the animation clock on by the same span; the animation clock
  // ticks in frame-sized steps, so animations pass through their intermediate values.
  void advance(std::chrono::milliseconds span) {
    scheduler.advance(span);
    animations.advance(span.count());
  }

  platform::async::FakeScheduler scheduler;
  platform::async::ManualFrameHooks frames;
  platform::ui::ManualAnimationClock animations;

 private:
  platform::async::ScopedDefaultScheduler useScheduler_{scheduler};
  platform::async::FrameHooks* previousFrames_ = platform::async::setFrameHooks(&frames);
};

}  // namespace dorv::test
