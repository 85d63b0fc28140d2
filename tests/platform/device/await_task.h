// Running a task to its end from a plain test: the event loop runs until the outcome is in.
#pragma once

#include "tests/platform/async/capture.h"

#include <gtest/gtest.h>

namespace dorv::platform::device::test {

// The outcome of `task`; fails the test when it has not finished within `limitMs` (a safety cap
// for work on real threads and sockets, not a wait).
template <typename T>
std::shared_ptr<async::test::Outcome<T>> awaitTask(async::Task<T>&& task, int limitMs = 20000) {
  auto outcome = async::test::capture(std::move(task));
  const bool finished = async::test::processEventsUntil([&] { return outcome->done; }, limitMs);
  EXPECT_TRUE(finished) << "the task did not finish";
  return outcome;
}

// The value of a task that must succeed.
template <typename T>
T awaitValue(async::Task<T>&& task, int limitMs = 20000) {
  auto outcome = awaitTask(std::move(task), limitMs);
  if (outcome->error) {
    ADD_FAILURE() << "the task failed: " << async::describeError(outcome->error).toStdString();
    throw std::runtime_error("task failed");
  }
  if (!outcome->value) throw std::runtime_error("task did not finish");
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace dorv::platform::device::test
