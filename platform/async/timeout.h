// Waiting for a task with a time limit.
//
//   try {
//     const Snapshot s = co_await withTimeout(doc.get(), 4s);
//   } catch (const TimeoutError&) { ... }   // the read itself goes on and may finish later
//
// The limit stops the waiting, not the operation: the given task keeps running to its end and its
// late result or error is dropped.
#pragma once

#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/async/scheduler.h"

namespace dorv::platform::async {

namespace detail {
template <typename T>
Task<void> forwardToCompleter(Task<T> task, Completer<T> completer) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      completer.tryComplete();
    } else {
      completer.tryComplete(co_await task);
    }
  } catch (...) {
    completer.tryCompleteError(std::current_exception());
  }
}
}  // namespace detail

// Awaits `task` for at most `limit` on the scheduler's clock, then raises TimeoutError. The
// scheduler must outlive the task.
template <typename T>
Task<T> withTimeout(Task<T> task, std::chrono::milliseconds limit, Scheduler& scheduler = defaultScheduler()) {
  Completer<T> completer;
  const TimerId timer = scheduler.after(
      limit, [completer, limit] { completer.tryCompleteError(std::make_exception_ptr(TimeoutError(limit))); });
  detail::forwardToCompleter<T>(std::move(task), completer);
  if constexpr (std::is_void_v<T>) {
    try {
      co_await completer.future();
    } catch (...) {
      scheduler.cancel(timer);
      throw;
    }
    scheduler.cancel(timer);
  } else {
    std::optional<T> value;
    try {
      value.emplace(co_await completer.future());
    } catch (...) {
      scheduler.cancel(timer);
      throw;
    }
    scheduler.cancel(timer);
    co_return std::move(*value);
  }
}

}  // namespace dorv::platform::async
