/*
 * Adds the generator to the backend registry under one name, as three functions that the registry
 * receives as pointers: access rules, triggers and storage rules, in that order.
 */
#include "features/generator/backend/generator_backend.h"

#include "features/generator/backend/generator_rules.h"
#include "features/generator/backend/generator_storage_rules.h"
#include "features/generator/backend/generator_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::generator {

void registerGeneratorBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("generator"),
                                          {&addGeneratorRules, &addGeneratorTriggers, &addGeneratorStorageRules});
}

}  // namespace dorv::generator
