// A scheduler for tests: time stands still until the test moves it.
//
//   FakeScheduler fake;
//   ScopedDefaultScheduler use(fake);
//   startHeartbeat();            // every(45s, ...)
//   fake.advance(90s);           // runs the heartbeat twice, at 45 s and at 90 s
//   fake.flush();                // runs what is due now (after(0) callbacks)
//
// Due callbacks run in order of their due time, callbacks due at the same time in the order they
// were scheduled. A callback that schedules another one due within the advanced span runs it
// during the same advance().
#pragma once

#include "platform/async/scheduler.h"

#include <map>
#include <utility>

namespace dorv::platform::async {

class FakeScheduler final : public Scheduler {
 public:
  // The wall clock starts at 2026-01-01 00:00 UTC unless set otherwise.
  FakeScheduler();
  explicit FakeScheduler(QDateTime start);

  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override;
  TimerId every(std::chrono::milliseconds interval, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  QDateTime now() const override;
  std::chrono::milliseconds monotonic() const override { return elapsed_; }

  // Moves both clocks forward by `span`, running every callback that falls due on the way, each
  // with the clocks set to its due time.
  void advance(std::chrono::milliseconds span);
  // Runs the callbacks due at the current time (zero-delay ones included) without moving time.
  void flush() { advance(std::chrono::milliseconds(0)); }
  // Advances to the next due timer and runs it (and everything due at the same time); false when
  // no timer is pending.
  bool runNext();
  // Sets the wall clock (the monotonic clock does not move, as when a user changes the date).
  void setNow(QDateTime now);

  // The number of timers that will still run.
  int pendingCount() const { return static_cast<int>(queue_.size()); }
  // The delay until the next timer is due, or -1 ms when none is pending.
  std::chrono::milliseconds nextDueIn() const;

 private:
  struct Timer {
    TimerId id;
    std::chrono::milliseconds interval;  // zero for one-shot timers
    std::function<void()> fn;
  };
  // Keyed by (due time, sequence number), so equal due times keep their scheduling order.
  using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;

  TimerId schedule(std::chrono::milliseconds due, std::chrono::milliseconds interval, std::function<void()> fn,
                   TimerId id);

  QDateTime wallStart_;
  std::chrono::milliseconds elapsed_{0};
  std::chrono::milliseconds wallOffset_{0};
  std::uint64_t sequence_ = 0;
  TimerId nextId_ = 1;
  std::map<Key, Timer> queue_;
  std::map<TimerId, Key> keys_;
};

}  // namespace dorv::platform::async
