// The value of a future or stream provider: loading, data or error. While a provider reloads, the
// previous data stays available beside the loading (or error) state.
//
//   ref.watch(wallProvider).when(
//       [&](const Wall& w) { showWall(w); },          // data (also the previous data while reloading)
//       [&] { showSpinner(); },                        // loading with no data yet
//       [&](std::exception_ptr e) { showError(e); });  // error
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace dorv::platform::state {

template <typename T>
class AsyncValue {
 public:
  using ValueType = T;

  // Loading with no data.
  AsyncValue() = default;

  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.value_.emplace(std::move(value));
    v.loading_ = false;
    return v;
  }
  static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
    AsyncValue v;
    v.error_ = std::move(error);
    v.value_ = std::move(previous);
    v.loading_ = false;
    return v;
  }

  // The same value marked as loading again; data (and an error) already known stay readable.
  AsyncValue toLoading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    return v;
  }
  // This error with the data of `previous` kept beside it.
  AsyncValue withPrevious(const AsyncValue& previous) const {
    AsyncValue v = *this;
    if (!v.value_ && previous.value_) v.value_ = previous.value_;
    return v;
  }

  bool isLoading() const { return loading_; }
  // Loading while data from an earlier load is there.
  bool isReloading() const { return loading_ && (value_.has_value() || error_ != nullptr); }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }
  std::exception_ptr error() const { return error_; }
  const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
  // The data; rethrows the error when there is one, StateError-like std::logic_error while loading.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("AsyncValue has no value yet");
    return *value_;
  }

  // Error first, then data (the previous data while reloading), then loading.
  template <typename D, typename L, typename E>
  auto when(D&& onData, L&& onLoading, E&& onError) const {
    if (error_ && !loading_) return onError(error_);
    if (value_) return onData(*value_);
    return onLoading();
  }

  bool operator==(const AsyncValue& other) const {
    if (loading_ != other.loading_ || error_ != other.error_ || value_.has_value() != other.value_.has_value())
      return false;
    if constexpr (std::equality_comparable<T>) {
      return !value_ || *value_ == *other.value_;
    } else {
      return !value_;
    }
  }

 private:
  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = true;
};

}  // namespace dorv::platform::state
