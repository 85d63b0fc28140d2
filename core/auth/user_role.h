// The signed-in user's role and the access tests built on it. The roles feature reads the role
// from the backend and installs its reading here at start-up (RoleSources); without it, as in the
// app shell's own tests, every signed-in user is a climber and no account is an owner account.
#pragma once

#include <functional>

#include "core/auth/auth_state.h"
#include "platform/state/provider.h"

namespace dorv::core {

enum class UserRole { climber, organizer, admin };

// How the role providers read their sources; set once by the roles feature.
struct RoleSources {
  // The signed-in user's role (no value until the first one arrives).
  std::function<platform::state::AsyncValue<UserRole>(platform::state::Ref&)> currentRole;
  // Whether the signed-in account is one of the configured owner accounts.
  std::function<bool(platform::state::Ref&)> ownerAccount;
  static RoleSources& process();
};

inline RoleSources& RoleSources::process() {
  static RoleSources sources;
  return sources;
}

extern const platform::state::Provider<platform::state::AsyncValue<UserRole>> currentRoleProvider;

// Administrators; false while the role has no value.
extern const platform::state::Provider<bool> isAdminProvider;

// Organizers and administrators; false while the role has no value.
extern const platform::state::Provider<bool> isOrganizerProvider;

// A signed-in account whose verified e-mail address is one of the configured owner accounts.
extern const platform::state::Provider<bool> isOwnerAccountProvider;

// The administrator session of the administrator mode; never active in this build.
extern const platform::state::Provider<bool> adminSessionActiveProvider;

}  // namespace dorv::core
