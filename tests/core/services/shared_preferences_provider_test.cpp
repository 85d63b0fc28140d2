/*
 * Checks that reading the preferences provider throws until a container overrides it, and that an
 * override gives back the very pointer it was handed.
 */
#include <gtest/gtest.h>

#include "core/providers/shared_preferences_provider.h"
#include "platform/state/provider_container.h"

namespace dorv::core {
namespace {

TEST(SharedPreferencesProviderTest, RaisesWithoutTheOverrideAndGivesTheOneStoreWithIt) {
  platform::state::ProviderContainer bare;
  EXPECT_THROW(bare.read(sharedPreferencesProvider), UnimplementedError);

  platform::device::MemoryPreferencesStore store;
  platform::state::ProviderContainer container({sharedPreferencesProvider.overrideWithValue(&store)});
  EXPECT_EQ(container.read(sharedPreferencesProvider), &store);
}

}  // namespace
}  // namespace dorv::core
