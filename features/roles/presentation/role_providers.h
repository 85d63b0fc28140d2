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

using core::adminSessionActiveProvider;
using core::currentRoleProvider;
using core::isAdminProvider;
using core::isOrganizerProvider;
using core::isOwnerAccountProvider;

extern const platform::state::Provider<std::shared_ptr<RolesRepository>> rolesRepositoryProvider;

// The signed-in uid alone, so that a change of another field of the user rebuilds nothing.
extern const platform::state::Provider<std::optional<QString>> signedInUidProvider;

// Signed out: the climber at once, without reading the database.
extern const platform::state::StreamProvider<UserRole> roleStreamProvider;

// The owner accounts' e-mail addresses, lower case: the comma-separated setting
// DORV_OWNER_ACCOUNTS (empty by default).
QStringList configuredOwnerAccounts();
extern const platform::state::Provider<QStringList> ownerAccountsProvider;

// Only a verified address counts: the embedded backend's local accounts choose theirs freely.
bool isOwnerAccount(const std::optional<platform::auth::User>& user, const QStringList& owners);

}  // namespace dorv::roles
