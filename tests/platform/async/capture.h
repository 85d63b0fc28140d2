// Observing a task's outcome from a test that is not itself a coroutine. Header-only, so that the
// tests of every area can include it:
//   auto out = capture(repository.load("w1"));   // runs until its first suspension
//   fake.advance(4s);                            // or complete the completers it waits on
//   ASSERT_TRUE(out->done); EXPECT_EQ(out->value, ...); EXPECT_TRUE(out->failedWith<TimeoutError>());
#pragma once

#include "platform/async/stream.h"
#include "platform/async/task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace dorv::platform::async::test {

template <typename T>
struct Outcome {
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;

  // The error's dynamic type, for assertions.
  template <typename E>
  bool failedWith() const {
    if (!error) return false;
    try {
      std::rethrow_exception(error);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  }
};

template <typename T>
Task<void> captureInto(Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value = true;
    } else {
      out->value.emplace(co_await task);
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

// Awaits the task in the background; the returned outcome fills in when it finishes.
template <typename T>
std::shared_ptr<Outcome<T>> capture(Task<T>&& task) {
  auto out = std::make_shared<Outcome<T>>();
  captureInto<T>(std::move(task), out);
  return out;
}

// Runs the event loop until the outcome is in (for work on real threads, such as runOnWorker), at
// most for `limitMs`; returns whether it finished.
inline bool processEventsUntil(const std::function<bool()>& done, int limitMs = 10000) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // Blocks until an event arrives (the worker's "finished" notice), never sleeping blindly.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// What a stream delivered to a test: its values in order and its error, for as long as the
// recorder is held:
//   auto heard = record(repository.watch("w1"));
//   ASSERT_TRUE(processEventsUntil([&] { return !heard->values.empty(); }));
template <typename T>
struct Recorder {
  std::vector<T> values;
  std::exception_ptr error;
  Subscription subscription;
  const T& last() const { return values.back(); }
};

template <typename T>
std::shared_ptr<Recorder<T>> record(const Stream<T>& stream) {
  auto recorder = std::make_shared<Recorder<T>>();
  std::weak_ptr<Recorder<T>> weak = recorder;
  recorder->subscription = stream.listen(
      [weak](const T& v) {
        if (auto r = weak.lock()) r->values.push_back(v);
      },
      [weak](std::exception_ptr e) {
        if (auto r = weak.lock()) r->error = e;
      });
  return recorder;
}

}  // namespace dorv::platform::async::test
