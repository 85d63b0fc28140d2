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

inline const auto currentRoleProvider =
    platform::state::Provider<platform::state::AsyncValue<UserRole>>([](platform::state::Ref& ref) {
      if (const auto& source = RoleSources::process().currentRole) return source(ref);
      const auto auth = ref.watch(authStateProvider);
      if (!auth.hasValue()) return platform::state::AsyncValue<UserRole>::loading();
      return platform::state::AsyncValue<UserRole>::data(UserRole::climber);
    });

// Administrators; false while the role has no value.
inline const auto isAdminProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const auto role = ref.watch(currentRoleProvider);
  const UserRole* r = role.valueOrNull();
  return r && *r == UserRole::admin;
});

// Organizers and administrators; false while the role has no value.
inline const auto isOrganizerProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const auto role = ref.watch(currentRoleProvider);
  const UserRole* r = role.valueOrNull();
  return r && (*r == UserRole::organizer || *r == UserRole::admin);
});

// A signed-in account whose verified e-mail address is one of the configured owner accounts.
inline const auto isOwnerAccountProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const auto& source = RoleSources::process().ownerAccount;
  return source ? source(ref) : false;
});

// The administrator session of the administrator mode; never active in this build.
inline const auto adminSessionActiveProvider = platform::state::Provider<bool>([](platform::state::Ref&) { return false; });

}  // namespace dorv::core
