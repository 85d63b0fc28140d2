// The provider through which all state reads the device's preferences store. It has no value of
// its own: the session root overrides it with the store that start-up opened (one per process).
#pragma once

#include <stdexcept>

#include "platform/device/preferences_store.h"
#include "platform/state/provider.h"

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

inline const auto sharedPreferencesProvider =
    platform::state::Provider<PreferencesStore*>([](platform::state::Ref&) -> PreferencesStore* {
      throw std::logic_error("sharedPreferencesProvider must be overridden at start-up with the opened store");
    });

}  // namespace dorv::core
