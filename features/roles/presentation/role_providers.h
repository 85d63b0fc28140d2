// The role providers of the signed-in user. The app shell's currentRoleProvider, isAdminProvider,
// isOrganizerProvider and isOwnerAccountProvider (core/auth/user_role.h) read through these once
// registerRoles() (features/roles/register_roles.h) has run.
//
//   const bool organizer = ref.watch(core::isOrganizerProvider);
#pragma once

#include <QStringList>

#include <memory>
#include <optional>

#include "core/auth/user_role.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/roles/data/roles_repository.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::auth {
struct User;
}

namespace dorv::roles {

using core::currentRoleProvider;
using core::isAdminProvider;
using core::isOrganizerProvider;
using core::isOwnerAccountProvider;
using core::adminSessionActiveProvider;

inline const auto rolesRepositoryProvider =
    platform::state::Provider<std::shared_ptr<RolesRepository>>([](platform::state::Ref& ref) {
      return std::make_shared<RolesRepository>(*ref.watch(auth::accountsBackendProvider)->db);
    });

// The signed-in uid alone, so that a change of another field of the user rebuilds nothing.
inline const auto signedInUidProvider =
    platform::state::Provider<std::optional<QString>>([](platform::state::Ref& ref) -> std::optional<QString> {
      const auto user = ref.watch(auth::currentUserProvider);
      return user ? std::optional<QString>(user->uid) : std::nullopt;
    });

// Signed out: the climber at once, without reading the database.
inline const auto roleStreamProvider = platform::state::StreamProvider<UserRole>([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(signedInUidProvider);
  if (!uid) return platform::async::Stream<UserRole>::value(UserRole::climber);
  return ref.watch(rolesRepositoryProvider)->watchRole(*uid);
});

// The owner accounts' e-mail addresses, lower case: the comma-separated setting
// DORV_OWNER_ACCOUNTS (empty by default).
QStringList configuredOwnerAccounts();
inline const auto ownerAccountsProvider =
    platform::state::Provider<QStringList>([](platform::state::Ref&) { return configuredOwnerAccounts(); });

// Only a verified address counts: the embedded backend's local accounts choose theirs freely.
bool isOwnerAccount(const std::optional<platform::auth::User>& user, const QStringList& owners);

}  // namespace dorv::roles
