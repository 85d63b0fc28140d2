// The provider through which all state reads the device's preferences store. It has no value of
// its own: the session root overrides it with the store the start-up sequence opened, so every
// reader gets that one instance synchronously.
//
//   ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
//   const auto mode = ref.read(sharedPreferencesProvider)->getString("dorv_theme_mode");
#pragma once

#include <stdexcept>

#include "platform/device/preferences_store.h"
#include "platform/state/provider.h"

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

// Raised when the provider is read without the start-up override: a programming error.
class UnimplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

extern const platform::state::Provider<platform::device::PreferencesStore*> sharedPreferencesProvider;

}  // namespace dorv::core
