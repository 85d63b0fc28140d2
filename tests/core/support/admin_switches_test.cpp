/*
 * Checks how three admin switches follow from one set of role flags. Each row overrides the flags
 * provider in a fresh container and reads the derived providers from it, so no value carries over
 * from the row before. A last container without overrides covers the defaults.
 */
#include "core/providers/admin_provider.h"

#include <gtest/gtest.h>

#include "platform/state/provider_container.h"

namespace dorv::core {
namespace {

TEST(AdminSwitches, CombineTheRoleFlags) {
  struct Case {
    // In these rows insights follow the session flag alone, access needs the admin or the owner
    // flag, and the effective mode needs session and admin together.
    AdminRoleFlags flags;
    bool modeEffective, insights, accessAllowed;
  };
  const Case cases[] = {
      {{false, false, false}, false, false, false},
      {{false, true, false}, false, false, true},  // an administrator outside the session
      {{false, false, true}, false, false, true},  // the owner account
      {{true, false, false}, false, true, false},
      {{true, true, false}, true, true, true},
  };
  for (const Case& c : cases) {
    platform::state::ProviderContainer container({adminRoleFlagsProvider.overrideWithValue(c.flags)});
    // Failure label made of the three flags as digits: an administrator with an active session
    // prints "110".
    const std::string name = std::to_string(c.flags.sessionActive) + std::to_string(c.flags.isAdmin) +
                             std::to_string(c.flags.isOwnerAccount);
    EXPECT_EQ(container.read(adminModeEffectiveProvider), c.modeEffective) << name;
    EXPECT_EQ(container.read(generatorInsightsProvider), c.insights) << name;
    EXPECT_EQ(container.read(adminAccessAllowedProvider), c.accessAllowed) << name;
  }
  platform::state::ProviderContainer plain;  // this build: no session, so both switches are off
  EXPECT_FALSE(plain.read(adminModeEffectiveProvider));
  EXPECT_FALSE(plain.read(generatorInsightsProvider));
}

}  // namespace
}  // namespace dorv::core
