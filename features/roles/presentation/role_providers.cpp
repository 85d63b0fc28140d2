/*
 * Derives the signed-in user's role and the list of owner accounts as providers. Control runs from
 * the current user to the bare uid, and from there to the role stream, which restarts when the uid
 * changes.
 */
#include "features/roles/presentation/role_providers.h"

#include "core/data/database_provider.h"
#include "platform/auth/auth_client.h"

namespace dorv::roles {

QStringList configuredOwnerAccounts() {
  QStringList owners;
  // The split drops empty parts and the check after trimming drops blank ones: "One, ,Two" gives
  // "one" and "two".
  for (const QString& entry : qEnvironmentVariable("DORV_OWNER_ACCOUNTS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString address = entry.trimmed().toLower();
    if (!address.isEmpty()) owners.append(address);
  }
  return owners;
}

bool isOwnerAccount(const std::optional<platform::auth::User>& user, const QStringList& owners) {
  if (owners.isEmpty() || !user || !user->emailVerified || !user->email) return false;
  // Trimmed and lowered just like the configured entries, since contains() compares exactly.
  return owners.contains(user->email->trimmed().toLower());
}

const platform::state::Provider<std::shared_ptr<RolesRepository>> rolesRepositoryProvider(
    [](platform::state::Ref& ref) { return std::make_shared<RolesRepository>(core::requireDatabase(ref)); });

const platform::state::Provider<std::optional<QString>> signedInUidProvider(
    [](platform::state::Ref& ref) -> std::optional<QString> {
      const auto user = ref.watch(auth::currentUserProvider);
      return user ? std::optional<QString>(user->uid) : std::nullopt;
    });

const platform::state::StreamProvider<UserRole> roleStreamProvider([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(signedInUidProvider);
  // Emits a value at once, so signed-out listeners are not left waiting.
  if (!uid) return platform::async::Stream<UserRole>::value(UserRole::climber);
  return ref.watch(rolesRepositoryProvider)->watchRole(*uid);
});

const platform::state::Provider<QStringList> ownerAccountsProvider([](platform::state::Ref&) {
  return configuredOwnerAccounts();
});

}  // namespace dorv::roles
