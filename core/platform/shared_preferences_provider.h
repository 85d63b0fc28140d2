// The provider through which all state reads the device's preferences store. It has no value of
// its own: the session root overrides it with the store that start-up opened.
#pragma once

#include <memory>
#include <stdexcept>

#include "core/platform/preferences_store.h"
#include "platform/state/provider.h"

namespace dorv::core {

inline const auto sharedPreferencesProvider =
    platform::state::Provider<std::shared_ptr<PreferencesStore>>([](platform::state::Ref&) -> std::shared_ptr<PreferencesStore> {
      throw std::logic_error("sharedPreferencesProvider must be overridden at start-up with the opened store");
    });

}  // namespace dorv::core
