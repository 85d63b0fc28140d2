// A result that other code delivers later (a reply from the server, a cache job, a write's
// confirmation), awaited by any number of coroutines. Copies share one state; the first delivery wins.
//
// The database client uses this instead of async::Completer: GCC 12 destroys the aggregate awaiter
// temporary of `co_return co_await Awaiter{std::move(state)}` (as awaitCompleter writes it) twice,
// which releases the completer's state once too often when another copy of the completer is still
// alive. Awaiting a named awaiter, as wait() does, does not trigger it.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/async/task.h"

namespace dorv::platform::docdb {

template <typename T>
class PendingResult {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish() {
      done = true;
      // A resumed waiter may drop the last other reference to this state.
      auto keep = std::move(waiters);
      waiters.clear();
      for (auto h : keep) h.resume();
    }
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
    if constexpr (std::is_void_v<T>) {
      co_await awaiter;
    } else {
      T value = co_await awaiter;
      co_return value;
    }
  }

 public:
  PendingResult() : state_(std::make_shared<State>()) {}

  async::Task<T> wait() const { return waitOn(state_); }

  template <typename... A>
    requires(std::is_void_v<T> ? sizeof...(A) == 0 : sizeof...(A) == 1)
  bool complete(A&&... value) const {
    if (state_->done) return false;
    state_->value.emplace(std::forward<A>(value)...);
    state_->finish();
    return true;
  }
  bool fail(std::exception_ptr error) const {
    if (state_->done) return false;
    state_->error = std::move(error);
    state_->finish();
    return true;
  }
  bool isDone() const { return state_->done; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dorv::platform::docdb
