// A task that some other code completes: the bridge from callbacks to coroutines.
//
//   Completer<int> done;
//   socket.onAnswer([done](int v) mutable { done.complete(v); });
//   const int v = co_await done.future();
//
// Copies of a completer share one state. The first complete()/completeError() wins; later ones are
// ignored (tryComplete tells whether it was the first). Awaiting coroutines resume inside the
// completing call. Any number of futures may be awaited; each gets a copy of the value.
#pragma once

#include "platform/async/task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace dorv::platform::async {

namespace detail {

// The part of a completer's state that does not depend on the value type.
class CompleterCore {
 public:
  bool isCompleted() const { return completed_; }
  void addWaiter(std::coroutine_handle<> h) { waiters_.push_back(h); }

 protected:
  // Marks the state complete and resumes every waiter; false when it was complete already.
  bool finish();
  bool completed_ = false;
  std::exception_ptr error_;

 private:
  std::vector<std::coroutine_handle<>> waiters_;
};

template <typename T>
class CompleterState : public CompleterCore {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  template <typename... A>
  bool setValue(A&&... value) {
    if (completed_) return false;
    value_.emplace(std::forward<A>(value)...);
    return finish();
  }
  bool setError(std::exception_ptr e) {
    if (completed_) return false;
    error_ = std::move(e);
    return finish();
  }
  T get() const {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return *value_;
  }
  // The value itself, moved out: for the one awaiter of a value handed over from another thread.
  T take() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return std::move(*value_);
  }

 private:
  std::optional<Stored> value_;
};

template <typename T>
struct CompleterAwaiter {
  std::shared_ptr<CompleterState<T>> state;
  bool await_ready() const noexcept { return state->isCompleted(); }
  void await_suspend(std::coroutine_handle<> h) { state->addWaiter(h); }
  T await_resume() const { return state->get(); }
};

template <typename T>
struct CompleterTaker {
  std::shared_ptr<CompleterState<T>> state;
  bool await_ready() const noexcept { return state->isCompleted(); }
  void await_suspend(std::coroutine_handle<> h) { state->addWaiter(h); }
  T await_resume() const { return state->take(); }
};

template <typename T>
Task<T> awaitCompleter(std::shared_ptr<CompleterState<T>> state) {
  // A named awaiter: GCC 12 destroys a braced temporary in a co_await expression twice.
  CompleterAwaiter<T> awaiter{std::move(state)};
  co_return co_await awaiter;
}

template <typename T>
Task<T> takeFromCompleter(std::shared_ptr<CompleterState<T>> state) {
  CompleterTaker<T> taker{std::move(state)};
  co_return co_await taker;
}

}  // namespace detail

template <typename T>
class Completer {
 public:
  Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

  // A task that finishes with the completer's value or error.
  Task<T> future() const { return detail::awaitCompleter<T>(state_); }
  // The one task that gets the value by move instead of a copy (a large result handed over from a
  // worker): no other future may be taken from this completer.
  Task<T> takeFuture() const { return detail::takeFromCompleter<T>(state_); }

  // Each completion holds its own reference to the state while the waiters run: a resumed waiter
  // may drop the last other copy of this completer (the object that owned it, say).
  template <typename... A>
  requires(std::is_void_v<T> ? sizeof...(A) == 0 : sizeof...(A) == 1) void complete(A&&... value) const {
    const auto keep = state_;
    keep->setValue(std::forward<A>(value)...);
  }
  template <typename... A>
  bool tryComplete(A&&... value) const {
    const auto keep = state_;
    return keep->setValue(std::forward<A>(value)...);
  }
  void completeError(std::exception_ptr error) const {
    const auto keep = state_;
    keep->setError(std::move(error));
  }
  template <typename E>
  void completeError(E error) const {
    const auto keep = state_;
    keep->setError(std::make_exception_ptr(std::move(error)));
  }
  bool tryCompleteError(std::exception_ptr error) const {
    const auto keep = state_;
    return keep->setError(std::move(error));
  }

  bool isCompleted() const { return state_->isCompleted(); }

 private:
  std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace dorv::platform::async
