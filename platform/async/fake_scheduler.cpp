/*
 * Runs timers against a counter, elapsed_, that moves only in advance(). queue_ holds the timers
 * in running order and keys_ leads from an id to its queue entry, so the two must change together.
 * The wall clock is derived from the same counter plus an offset.
 */
#include "platform/async/fake_scheduler.h"

#include <QTimeZone>

namespace dorv::platform::async {

using std::chrono::milliseconds;

FakeScheduler::FakeScheduler() : FakeScheduler(QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())) {}

FakeScheduler::FakeScheduler(QDateTime start) : wallStart_(start.toUTC()) {}

TimerId FakeScheduler::schedule(milliseconds due, milliseconds interval, std::function<void()> fn, TimerId id) {
  // A repeating timer gets a new sequence number each round, so it runs after timers already
  // queued for the same instant.
  const Key key{due, sequence_++};
  queue_.emplace(key, Timer{id, interval, std::move(fn)});
  keys_[id] = key;
  return id;
}

TimerId FakeScheduler::after(milliseconds delay, std::function<void()> fn) {
  return schedule(elapsed_ + std::max(delay, milliseconds(0)), milliseconds(0), std::move(fn), nextId_++);
}

TimerId FakeScheduler::every(milliseconds interval, std::function<void()> fn) {
  // An interval of zero marks a one-shot timer, so without this minimum a repeating timer would
  // run only once.
  interval = std::max(interval, milliseconds(1));
  return schedule(elapsed_ + interval, interval, std::move(fn), nextId_++);
}

// An id that is unknown, or whose one-shot timer has already started, is ignored.
void FakeScheduler::cancel(TimerId id) {
  auto it = keys_.find(id);
  if (it == keys_.end()) return;
  queue_.erase(it->second);
  keys_.erase(it);
}

QDateTime FakeScheduler::now() const { return wallStart_.addMSecs((elapsed_ + wallOffset_).count()); }

void FakeScheduler::setNow(QDateTime now) {
  // With 10 s elapsed since a 00:00 start, setting 01:00 stores an offset of 3590 s; now() adds
  // the 10 s back.
  wallOffset_ = milliseconds(now.toUTC().toMSecsSinceEpoch() - wallStart_.toMSecsSinceEpoch()) - elapsed_;
}

void FakeScheduler::advance(milliseconds span) {
  const milliseconds target = elapsed_ + std::max(span, milliseconds(0));
  while (!queue_.empty() && queue_.begin()->first.first <= target) {
    // Taken out of the queue before it runs, so the callback can schedule and cancel freely while
    // the node keeps its function alive.
    auto node = queue_.extract(queue_.begin());
    Timer& timer = node.mapped();
    keys_.erase(timer.id);
    elapsed_ = std::max(elapsed_, node.key().first);
    if (timer.interval > milliseconds(0)) {
      // Rescheduled before it runs, so that the callback can cancel its own timer.
      auto fn = timer.fn;
      // The queue gets the original function and the copy runs, so cancelling from inside does not
      // destroy the function being executed.
      schedule(elapsed_ + timer.interval, timer.interval, std::move(timer.fn), timer.id);
      fn();
    } else {
      timer.fn();
    }
  }
  elapsed_ = target;
}

bool FakeScheduler::runNext() {
  if (queue_.empty()) return false;
  advance(std::max(queue_.begin()->first.first - elapsed_, milliseconds(0)));
  return true;
}

milliseconds FakeScheduler::nextDueIn() const {
  if (queue_.empty()) return milliseconds(-1);
  return std::max(queue_.begin()->first.first - elapsed_, milliseconds(0));
}

}  // namespace dorv::platform::async
