/*
 * Registers the feature's access rules, triggers and storage rules under "walls" by passing the
 * three functions' addresses; none of them is called here.
 */
#include "features/walls/backend/walls_backend.h"

#include "features/walls/backend/walls_rules.h"
#include "features/walls/backend/walls_storage_rules.h"
#include "features/walls/backend/walls_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::walls {

void registerWallsBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("walls"),
                                          {&addWallsRules, &addWallsTriggers, &addWallsStorageRules});
}

}  // namespace dorv::walls
