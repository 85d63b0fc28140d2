// A result that several coroutines wait for and one place delivers: the waiting lists of the
// preferences writes and the shared downloads of the image loader.
//
// (The same idea as async::Completer; kept here with the awaiter as a named local, because
// GCC 12 destroys a temporary awaiter of `co_return co_await T{...}` twice.)
#pragma once

#include "platform/async/task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace dorv::platform::device::detail {

template <typename T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}

  // Finishes with the delivered value or error; copies of a Pending share one result.
  async::Task<T> wait() const { return waitOn(state_); }

  template <typename... A>
  void deliver(A&&... value) const {
    if (state_->done) return;
    state_->value.emplace(std::forward<A>(value)...);
    finish();
  }
  void fail(std::exception_ptr error) const {
    if (state_->done) return;
    state_->error = std::move(error);
    finish();
  }
  bool isDone() const { return state_->done; }

 private:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    T await_resume() const {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return *state->value;
    }
  };

  static async::Task<T> waitOn(std::shared_ptr<State> state) {
    Awaiter awaiter{std::move(state)};
    co_return co_await awaiter;
  }

  void finish() const {
    state_->done = true;
    // Keep the state alive while the waiters run: one of them may drop the last other copy.
    const std::shared_ptr<State> keep = state_;
    for (auto h : std::exchange(keep->waiters, {})) h.resume();
  }

  std::shared_ptr<State> state_;
};

}  // namespace dorv::platform::device::detail
