// A pointer to an object that is made the first time it is read. Made from a plain pointer it
// holds that pointer (null stays null); made from an opener it calls the opener once, on the
// first read, and keeps what it returned. Copies share the one opening, so a handle handed on
// before its first use does not open a second object. Used on one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace dorv::core {

template <class T>
class OpenedOnFirstUse {
 public:
  OpenedOnFirstUse() = default;
  OpenedOnFirstUse(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads as a pointer
  OpenedOnFirstUse(T* value)           // NOLINT(google-explicit-constructor): reads as a pointer
      : state_(std::make_shared<State>(State{{}, value, true})) {}
  explicit OpenedOnFirstUse(std::function<T*()> open)
      : state_(std::make_shared<State>(State{std::move(open), nullptr, false})) {}

  // Opens on the first call; an opener that throws is asked again on the next read.
  T* get() const {
    if (!state_) return nullptr;
    if (!state_->opened) {
      T* value = state_->open ? state_->open() : nullptr;
      state_->value = value;
      state_->opened = true;
      state_->open = nullptr;
    }
    return state_->value;
  }
  operator T*() const { return get(); }  // NOLINT(google-explicit-constructor)
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  // Whether reading it now would not call the opener.
  bool opened() const { return !state_ || state_->opened; }

 private:
  struct State {
    std::function<T*()> open;
    T* value = nullptr;
    bool opened = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace dorv::core
