/*
 * Turns the role into yes/no answers: the admin and organizer flags both watch
 * currentRoleProvider, so they follow one reading, while the owner flag asks its own source and
 * does not look at the role.
 */
#include "core/auth/user_role.h"

namespace dorv::core {

const platform::state::Provider<platform::state::AsyncValue<UserRole>> currentRoleProvider(
    [](platform::state::Ref& ref) {
      // An installed source replaces the rest of this function, the wait for the auth state
      // included.
      if (const auto& source = RoleSources::process().currentRole) return source(ref);
      const auto auth = ref.watch(authStateProvider);
      if (!auth.hasValue()) return platform::state::AsyncValue<UserRole>::loading();
      return platform::state::AsyncValue<UserRole>::data(UserRole::climber);
    });

const platform::state::Provider<bool> isAdminProvider([](platform::state::Ref& ref) {
  const auto role = ref.watch(currentRoleProvider);
  const UserRole* r = role.valueOrNull();
  return r && *r == UserRole::admin;
});

const platform::state::Provider<bool> isOrganizerProvider([](platform::state::Ref& ref) {
  const auto role = ref.watch(currentRoleProvider);
  const UserRole* r = role.valueOrNull();
  return r && (*r == UserRole::organizer || *r == UserRole::admin);
});

const platform::state::Provider<bool> isOwnerAccountProvider([](platform::state::Ref& ref) {
  const auto& source = RoleSources::process().ownerAccount;
  // Calling an empty std::function throws, so an uninstalled source has to be tested for first.
  return source ? source(ref) : false;
});

const platform::state::Provider<bool> adminSessionActiveProvider([](platform::state::Ref&) { return false; });

}  // namespace dorv::core
