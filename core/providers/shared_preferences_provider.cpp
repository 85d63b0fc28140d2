/*
 * Throws when read without an override, so a start-up that forgot the store stops there instead of
 * passing on a null pointer.
 */
#include "core/providers/shared_preferences_provider.h"

namespace dorv::core {

const platform::state::Provider<platform::device::PreferencesStore*> sharedPreferencesProvider(
    [](platform::state::Ref&) -> platform::device::PreferencesStore* {
      throw UnimplementedError(
          "sharedPreferencesProvider must be overridden at start-up with the opened preferences store");
    });

}  // namespace dorv::core
