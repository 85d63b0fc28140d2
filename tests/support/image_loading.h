// The session container's image loader for a test: the views of the container's scope load
// through the test's own loader, which outlives the container.
//
//   std::vector<Override> overrides{dorv::test::loadingWith(loader_)};
//   const auto window = dorv::test::windowLoadingWith(photos);
//   WallCard card(input, window.get());
#pragma once

#include <memory>

#include "core/widgets/network_images.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::test {

inline platform::state::Override loadingWith(core::ImageLoader& loader) {
  return core::imageLoaderProvider.overrideWithValue(
      std::shared_ptr<core::ImageLoader>(&loader, [](core::ImageLoader*) {}));
}

// A window whose views load through `loader`: the widget under test is built on it.
inline std::unique_ptr<platform::state::ProviderScope> windowLoadingWith(core::ImageLoader& loader) {
  return std::make_unique<platform::state::ProviderScope>(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{loadingWith(loader)}));
}

}  // namespace dorv::test
