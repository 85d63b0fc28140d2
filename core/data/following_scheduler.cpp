/*
 * Passes timers and clock reads on to whatever defaultScheduler() returns at the time of the call.
 * The one shared object has no state, so services can hold a reference to it while the scheduler
 * behind it changes.
 */
#include "core/data/following_scheduler.h"

namespace dorv::core {

namespace {

class FollowingScheduler final : public platform::async::Scheduler {
 public:
  platform::async::TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    return platform::async::defaultScheduler().after(delay, std::move(fn));
  }
  platform::async::TimerId every(std::chrono::milliseconds interval, std::function<void()> fn) override {
    return platform::async::defaultScheduler().every(interval, std::move(fn));
  }
  void cancel(platform::async::TimerId id) override { platform::async::defaultScheduler().cancel(id); }
  // Both clocks use the same lookup as the timers, so time and timers come from one scheduler.
  QDateTime now() const override { return platform::async::defaultScheduler().now(); }
  std::chrono::milliseconds monotonic() const override { return platform::async::defaultScheduler().monotonic(); }
};

}  // namespace

platform::async::Scheduler& followingDefaultScheduler() {
  static FollowingScheduler scheduler;
  return scheduler;
}

}  // namespace dorv::core
