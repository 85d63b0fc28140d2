/*
 * Bundles the routes feature's access rules and counter trigger into one part, handed to the
 * backend registry as function pointers.
 */
#include "features/routes/backend/routes_backend.h"

#include "features/routes/backend/routes_rules.h"
#include "features/routes/backend/routes_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::routes {

void registerRoutesBackend() {
  using namespace platform::backend;
  BackendRegistry::Part part;
  part.accessRules = &addRoutesRules;
  part.triggers = &addRoutesTriggers;
  // Both hooks must be set before this, since `part` is moved from here.
  BackendRegistry::add(QStringLiteral("routes"), std::move(part));
}

}  // namespace dorv::routes
