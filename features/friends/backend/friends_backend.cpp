/*
 * Bundles the access rules and the triggers of the friend codes into one part, filed in the
 * backend registry under "friends".
 */
#include "features/friends/backend/friends_backend.h"

#include "features/friends/backend/friends_rules.h"
#include "features/friends/backend/friends_trigger.h"
#include "platform/backend/backend_registry.h"

namespace dorv::friends {

void registerFriendsBackend() {
  platform::backend::BackendRegistry::Part part;
  part.accessRules = &addFriendsRules;
  part.triggers = &addFriendsTriggers;
  platform::backend::BackendRegistry::add(QStringLiteral("friends"), std::move(part));
}

}  // namespace dorv::friends
