// Overrides that features add to every provider container the session root makes. Core cannot
// name the features' providers, so a feature registers, once at start-up, the overrides that bind
// core's providers to its own (for instance the display sync to the signed-in user).
#pragma once

#include <functional>
#include <vector>

#include "platform/state/provider_container.h"

namespace dorv::core {

class SessionOverrides {
 public:
  using Factory = std::function<std::vector<platform::state::Override>()>;
  // Called for each new container, in registration order.
  static void add(Factory factory);
  static std::vector<platform::state::Override> collect();
  static void clearForTests();
};

}  // namespace dorv::core
