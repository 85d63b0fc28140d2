// Whether the signed-in climber has opened the route generator, which the getting-started cards
// of the home screen read. For now nothing is recorded: the call is kept where the generator is
// opened so that the home screen's record can take its place.
#pragma once

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::home {

void markGeneratorTried(platform::state::ProviderContainer* container);

}  // namespace dorv::home
