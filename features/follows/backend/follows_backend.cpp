/*
 * Adds a part named "follows" to the backend registry; it carries a pointer to addFollowsRules and
 * sets up no rules itself.
 */
#include "features/follows/backend/follows_backend.h"

#include "features/follows/backend/follows_rules.h"
#include "platform/backend/backend_registry.h"

namespace dorv::follows {

void registerFollowsBackend() {
  platform::backend::BackendRegistry::Part part;
  part.accessRules = &addFollowsRules;
  platform::backend::BackendRegistry::add(QStringLiteral("follows"), std::move(part));
}

}  // namespace dorv::follows
