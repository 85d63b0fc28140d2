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
extern const platform::state::Provider<AdminRoleFlags> adminRoleFlagsProvider;

// The administrator session is active and the user is an administrator.
extern const platform::state::Provider<bool> adminModeEffectiveProvider;

// Diagnostic details in the route generator: the session is active or administrator mode is.
extern const platform::state::Provider<bool> generatorInsightsProvider;

// The owner account or an administrator.
extern const platform::state::Provider<bool> adminAccessAllowedProvider;

}  // namespace dorv::core
