// The outdoor switch of this build: the outdoor areas, their favourites and statistics are
// compiled in but switched off, so every reader of the switch takes the indoor path.
#pragma once

#include "platform/state/provider.h"

namespace dorv::core {

// Always false in this build.
extern const platform::state::Provider<bool> outdoorAllowedProvider;

}  // namespace dorv::core
