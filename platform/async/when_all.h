// Awaiting several tasks at once.
//
//   std::vector<Task<Wall>> reads; ...
//   std::vector<Wall> walls = co_await whenAll(std::move(reads));   // in the order of the tasks
//
// The tasks already run (tasks start when made); whenAll finishes when all have finished, or with
// the first error as soon as one fails (the others go on; their results are dropped).
#pragma once

#include "platform/async/completer.h"

#include <optional>
#include <vector>

namespace dorv::platform::async {

namespace detail {

template <typename T>
struct WhenAllState {
  using Results = std::conditional_t<std::is_void_v<T>, std::monostate, std::vector<std::optional<T>>>;
  Results results;
  std::size_t remaining = 0;
  Completer<void> done;
};

template <typename T>
Task<void> whenAllMember(Task<T> task, std::shared_ptr<WhenAllState<T>> state, std::size_t index) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      (void)index;
    } else {
      state->results[index].emplace(co_await task);
    }
    if (--state->remaining == 0) state->done.tryComplete();
  } catch (...) {
    state->done.tryCompleteError(std::current_exception());
  }
}

}  // namespace detail

template <typename T>
requires(!std::is_void_v<T>) Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
  auto state = std::make_shared<detail::WhenAllState<T>>();
  state->results.resize(tasks.size());
  state->remaining = tasks.size();
  if (tasks.empty()) co_return std::vector<T>{};
  for (std::size_t i = 0; i < tasks.size(); ++i) detail::whenAllMember<T>(std::move(tasks[i]), state, i);
  co_await state->done.future();
  std::vector<T> values;
  values.reserve(state->results.size());
  for (auto& r : state->results) values.push_back(std::move(*r));
  co_return values;
}

Task<void> whenAll(std::vector<Task<void>> tasks);

}  // namespace dorv::platform::async
