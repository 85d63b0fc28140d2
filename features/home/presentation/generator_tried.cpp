#include "features/home/presentation/generator_tried.h"

namespace dorv::home {

void markGeneratorTried(platform::state::ProviderContainer*) {}

}  // namespace dorv::home
