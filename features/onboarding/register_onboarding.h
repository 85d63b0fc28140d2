// Puts the onboarding pages and the welcome guide into the route table; start-up calls it once,
// before the router is made.
#pragma once

namespace dorv::onboarding {

void registerOnboarding();

}  // namespace dorv::onboarding
