// The rescue of scorecard backups that an earlier run of the application left unsent.
#pragma once

#include "platform/state/provider.h"

namespace dorv::competitions {

// Watched by the main shell while it is shown: takes up to 4 scorecard backups of the signed-in
// climber and keeps their sync alive until they are synchronised, refused, or 120 s have passed.
// Evaluated again when the signed-in user changes. No value of its own.
extern const platform::state::Provider<bool> scorecardRescueProvider;

}  // namespace dorv::competitions
