// The one source of timers and time of the application.
//
//   using namespace std::chrono_literals;
//   Scheduler& s = defaultScheduler();
//   TimerId heartbeat = s.every(45s, [] { sendHeartbeat(); });
//   s.after(0ms, [] { runsOnALaterTurn(); });    // never inline
//   s.cancel(heartbeat);
//   co_await s.sleepFor(250ms);
//   Stopwatch watch(s);  ...  watch.elapsed();
//
// Production code uses QtScheduler (Qt timers on the UI thread); tests install a FakeScheduler with
// ScopedDefaultScheduler and move its clock by hand.
#pragma once

#include "platform/async/task.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace dorv::platform::async {

using TimerId = std::uint64_t;
inline constexpr TimerId kNoTimer = 0;

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Runs fn once, `delay` from now, always on a later event-loop turn (also for a zero delay).
  virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  // Runs fn every `interval` (at least 1 ms) until the timer is cancelled.
  virtual TimerId every(std::chrono::milliseconds interval, std::function<void()> fn) = 0;
  // Stops a timer; unknown, finished and already cancelled ids are ignored. A timer may cancel
  // itself from its own callback.
  virtual void cancel(TimerId id) = 0;
  // The wall-clock time (UTC).
  virtual QDateTime now() const = 0;
  // A monotonic clock: time since an arbitrary fixed start, never going back.
  virtual std::chrono::milliseconds monotonic() const = 0;

  // A task that finishes `delay` from now.
  Task<void> sleepFor(std::chrono::milliseconds delay);
};

// Measures time on a scheduler's monotonic clock.
class Stopwatch {
 public:
  explicit Stopwatch(const Scheduler& scheduler) : scheduler_(&scheduler), start_(scheduler.monotonic()) {}
  std::chrono::milliseconds elapsed() const { return scheduler_->monotonic() - start_; }
  void restart() { start_ = scheduler_->monotonic(); }

 private:
  const Scheduler* scheduler_;
  std::chrono::milliseconds start_;
};

// A timer owned by an object: cancelled when the handle is destroyed or replaced, so that a
// callback never outlives what it captured.
//   ScopedTimer flush_;  ...  flush_ = ScopedTimer(s, s.after(180s, [this] { flushNow(); }));
class ScopedTimer {
 public:
  ScopedTimer() = default;
  ScopedTimer(Scheduler& scheduler, TimerId id) : scheduler_(&scheduler), id_(id) {}
  ScopedTimer(ScopedTimer&& other) noexcept : scheduler_(other.scheduler_), id_(std::exchange(other.id_, kNoTimer)) {}
  ScopedTimer& operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
      cancel();
      scheduler_ = other.scheduler_;
      id_ = std::exchange(other.id_, kNoTimer);
    }
    return *this;
  }
  ~ScopedTimer() { cancel(); }
  void cancel() {
    if (id_ != kNoTimer) scheduler_->cancel(std::exchange(id_, kNoTimer));
  }
  bool isSet() const { return id_ != kNoTimer; }

 private:
  Scheduler* scheduler_ = nullptr;
  TimerId id_ = kNoTimer;
};

// The process-wide scheduler: the installed one, else a QtScheduler made on first use.
Scheduler& defaultScheduler();
// Installs a scheduler (nullptr restores the Qt one) and returns the previously installed one
// (nullptr when none was). The caller keeps ownership.
Scheduler* setDefaultScheduler(Scheduler* scheduler);

// Installs a scheduler for the lifetime of this object; tests use it with a FakeScheduler.
class ScopedDefaultScheduler {
 public:
  explicit ScopedDefaultScheduler(Scheduler& scheduler) : previous_(setDefaultScheduler(&scheduler)) {}
  ~ScopedDefaultScheduler() { setDefaultScheduler(previous_); }
  ScopedDefaultScheduler(const ScopedDefaultScheduler&) = delete;
  ScopedDefaultScheduler& operator=(const ScopedDefaultScheduler&) = delete;

 private:
  Scheduler* previous_;
};

// Convenience for the default scheduler's sleepFor.
Task<void> sleepFor(std::chrono::milliseconds delay);

}  // namespace dorv::platform::async
