#include "features/roles/presentation/role_providers.h"

#include "platform/auth/auth_client.h"

namespace dorv::roles {

QStringList configuredOwnerAccounts() {
  QStringList owners;
  for (const QString& entry : qEnvironmentVariable("DORV_OWNER_ACCOUNTS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString address = entry.trimmed().toLower();
    if (!address.isEmpty()) owners.append(address);
  }
  return owners;
}

bool isOwnerAccount(const std::optional<platform::auth::User>& user, const QStringList& owners) {
  if (owners.isEmpty() || !user || !user->emailVerified || !user->email) return false;
  return owners.contains(user->email->trimmed().toLower());
}

}  // namespace dorv::roles
