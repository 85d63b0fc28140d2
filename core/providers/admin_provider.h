// The administrator switches that screens test. The administrator session is never active in this
// build, so administrator mode and the generator insights stay off.
#pragma once

#include "core/auth/user_role.h"
#include "platform/state/provider.h"

namespace dorv::core {

// What the switches read from the role providers: the administrator session flag, whether the
// user is an administrator and whether the account is a configured owner account.
struct AdminRoleFlags {
  bool sessionActive = false;
  bool isAdmin = false;
  bool isOwnerAccount = false;
  bool operator==(const AdminRoleFlags&) const = default;
};

// Fed from the role providers.
inline const auto adminRoleFlagsProvider = platform::state::Provider<AdminRoleFlags>([](platform::state::Ref& ref) {
  return AdminRoleFlags{ref.watch(adminSessionActiveProvider), ref.watch(isAdminProvider), ref.watch(isOwnerAccountProvider)};
});

// The administrator session is active and the user is an administrator.
inline const auto adminModeEffectiveProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const AdminRoleFlags flags = ref.watch(adminRoleFlagsProvider);
  return flags.sessionActive && flags.isAdmin;
});

// Diagnostic details in the route generator: the session is active or administrator mode is.
inline const auto generatorInsightsProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  return ref.watch(adminRoleFlagsProvider).sessionActive || ref.watch(adminModeEffectiveProvider);
});

// The owner account or an administrator.
inline const auto adminAccessAllowedProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const AdminRoleFlags flags = ref.watch(adminRoleFlagsProvider);
  return flags.isOwnerAccount || flags.isAdmin;
});

}  // namespace dorv::core
