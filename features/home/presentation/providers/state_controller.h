// A provider state that callers replace as a whole: the notifier behind the small shared values of
// the shell (the tab index, the home refresh tick, picture-in-picture, the published tab).
//
//   extern const NotifierProvider<StateController<bool>> pipModeProvider;   // defined once in a .cpp
//   container.notifier(pipModeProvider).set(true);      // listeners hear it only when it changes
#pragma once

#include <utility>

#include "platform/state/notifier_provider.h"

namespace dorv::home {

template <typename T>
class StateController : public platform::state::Notifier<T> {
 public:
  T build(platform::state::Ref&) { return T{}; }
  // An equal value (for types with ==) tells nobody.
  void set(T value) { this->setState(std::move(value)); }
  template <typename F>
  void update(F&& change) {
    this->setState(change(this->state()));
  }
  const T& value() const { return this->state(); }
};

}  // namespace dorv::home
