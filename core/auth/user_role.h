// The signed-in user's role. A stand-in until the roles of the accounts layer are in place: every
// signed-in user is a climber, nobody is an organizer.
#pragma once

#include "core/auth/auth_state.h"
#include "platform/state/provider.h"

namespace dorv::core {

enum class UserRole { climber, organizer, admin };

// Loading while the sign-in state is; a climber for everyone signed in.
inline const auto currentRoleProvider =
    platform::state::Provider<platform::state::AsyncValue<UserRole>>([](platform::state::Ref& ref) {
      const auto auth = ref.watch(authStateProvider);
      if (!auth.hasValue()) return platform::state::AsyncValue<UserRole>::loading();
      return platform::state::AsyncValue<UserRole>::data(UserRole::climber);
    });

// Organizers and administrators.
inline const auto isOrganizerProvider = platform::state::Provider<bool>([](platform::state::Ref& ref) {
  const auto role = ref.watch(currentRoleProvider);
  const UserRole* r = role.valueOrNull();
  return r && (*r == UserRole::organizer || *r == UserRole::admin);
});

}  // namespace dorv::core
