// Overrides that features add to every provider container the session root makes. Core cannot
// name the features' providers, so a feature registers, at start-up, the overrides that bind
// core's providers to its own (for instance the display sync to the signed-in user).
//
//   SessionOverrides::add(QStringLiteral("holddetect"), [] { return std::vector<Override>{...}; });
//
// Each part has an owner: registering an owner's part again (the program's registration run a
// second time, as tests do) replaces it, so a container never gets the same override twice.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/state/provider_container.h"

namespace dorv::core {

class SessionOverrides {
 public:
  using Factory = std::function<std::vector<platform::state::Override>()>;
  // Called for each new container, in the order the owners were first added.
  static void add(const QString& owner, Factory factory);
  static std::vector<platform::state::Override> collect();
  static void clearForTests();
};

}  // namespace dorv::core
