// The main shell's navigation state while the main shell is shown: the current tab and the action
// that switches tab. The main shell publishes it; the desktop frame shows the navigation rail while
// it holds a value. (The home subsystem's shell takes it over.)
#pragma once

#include "platform/state/notifier_provider.h"

#include <functional>
#include <optional>

namespace dorv::core {

struct ShellNav {
  int currentIndex = 0;
  std::function<void(int)> goBranch;
  bool operator==(const ShellNav& other) const {
    return currentIndex == other.currentIndex && bool(goBranch) == bool(other.goBranch);
  }
};

class ShellNavNotifier : public platform::state::Notifier<std::optional<ShellNav>> {
 public:
  std::optional<ShellNav> build(platform::state::Ref&) { return state_; }
  void publish(std::optional<ShellNav> nav) {
    state_ = nav;
    setState(std::move(nav));
  }

 private:
  std::optional<ShellNav> state_;
};

extern const platform::state::NotifierProvider<ShellNavNotifier> shellNavProvider;

}  // namespace dorv::core
