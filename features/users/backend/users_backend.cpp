#include "features/users/backend/users_backend.h"

#include "features/users/backend/userprefs_rules.h"
#include "features/users/backend/users_rules.h"
#include "features/users/backend/users_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::users {

void registerUsersBackend() {
  using namespace platform::backend;
  BackendRegistry::Part part;
  part.accessRules = [](AccessRules& rules) {
    addUsersRules(rules);
    addUserPrefsRules(rules);
  };
  part.triggers = &addUsersTriggers;
  // Avatars: below users/{uid}/ only that user writes, reads and lists; others see an avatar by the
  // download URL its profile names, when they may read that profile (signed in) as well.
  part.storageRules = [](files::StorageRules& rules) {
    rules.allowWrite(QStringLiteral("users"), files::StorageRules::ownFolder());
    rules.allowRead(QStringLiteral("users"), files::StorageRules::ownFolderRead());
    rules.guardDownloads(QStringLiteral("users"), [](const files::StorageRequest& r) {
      return r.segments.size() >= 3 && !r.segments.at(1).isEmpty() &&
             r.mayReadDocument(QStringLiteral("users/") + r.segments.at(1));
    });
  };
  BackendRegistry::add(QStringLiteral("users"), std::move(part));
}

}  // namespace dorv::users
