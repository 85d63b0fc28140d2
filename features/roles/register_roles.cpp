/*
 * Plugs two functions into the process-wide role sources; calling it again simply replaces them.
 */
#include "features/roles/register_roles.h"

#include "features/roles/presentation/role_providers.h"
#include "platform/auth/auth_client.h"

namespace dorv::roles {

void registerRoles() {
  core::RoleSources& sources = core::RoleSources::process();
  sources.currentRole = [](platform::state::Ref& ref) { return ref.watch(roleStreamProvider); };
  sources.ownerAccount = [](platform::state::Ref& ref) {
    const std::optional<QString> uid = ref.watch(signedInUidProvider);
    const QStringList owners = ref.watch(ownerAccountsProvider);
    // An empty owner list ends the check before the accounts backend is consulted.
    if (!uid || owners.isEmpty()) return false;
    platform::auth::AuthClient* client = ref.watch(auth::accountsBackendProvider)->auth;
    if (!client) return false;
    const std::optional<platform::auth::User>& user = client->currentUser();
    // The uid must match the watched one, so a client holding a different account grants nothing.
    return user && user->uid == *uid && isOwnerAccount(user, owners);
  };
}

}  // namespace dorv::roles
