// The errors of the asynchronous helpers.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace dorv::platform::async {

// Thrown by withTimeout() when the awaited operation did not finish in time. The operation itself
// goes on; only the waiting stopped.
class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(std::chrono::milliseconds limit)
      : std::runtime_error("timed out after " + std::to_string(limit.count()) + " ms"), limit_(limit) {}
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
};

// A stream or a completer used in a way its state does not allow (a second listener on a
// single-subscription stream, first() of a stream that closed empty, ...).
class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace dorv::platform::async
