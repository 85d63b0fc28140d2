/*
 * Gathers the three role facts into one AdminRoleFlags value, from which the other switches
 * derive, so a change in a role provider reaches them all through watch.
 */
#include "core/providers/admin_provider.h"

namespace dorv::core {

const platform::state::Provider<AdminRoleFlags> adminRoleFlagsProvider([](platform::state::Ref& ref) {
  return AdminRoleFlags{ref.watch(adminSessionActiveProvider), ref.watch(isAdminProvider),
                        ref.watch(isOwnerAccountProvider)};
});

const platform::state::Provider<bool> adminModeEffectiveProvider([](platform::state::Ref& ref) {
  const AdminRoleFlags flags = ref.watch(adminRoleFlagsProvider);
  return flags.sessionActive && flags.isAdmin;
});

const platform::state::Provider<bool> generatorInsightsProvider([](platform::state::Ref& ref) {
  return ref.watch(adminRoleFlagsProvider).sessionActive || ref.watch(adminModeEffectiveProvider);
});

// Leaves sessionActive out: with isAdmin true and no session this gives true while
// adminModeEffectiveProvider gives false.
const platform::state::Provider<bool> adminAccessAllowedProvider([](platform::state::Ref& ref) {
  const AdminRoleFlags flags = ref.watch(adminRoleFlagsProvider);
  return flags.isOwnerAccount || flags.isAdmin;
});

}  // namespace dorv::core
