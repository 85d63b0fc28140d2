// The preferences provider lives with the data services; this name stays for the app shell's
// includes.
#pragma once

#include "core/providers/shared_preferences_provider.h"

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

}  // namespace dorv::core
