/*
 * Registers two named entries, each with one function that adds access rules; the other two slots
 * of both entries stay empty.
 */
#include "core/backend/register_core_backend.h"

#include "core/backend/data_services_rules.h"
#include "core/backend/short_link_rules.h"
#include "platform/backend/backend_registry.h"

namespace dorv::core {

void registerCoreBackend() {
  using platform::backend::BackendRegistry;
  BackendRegistry::add(QStringLiteral("dataServices"), {&addDataServicesRules, {}, {}});
  BackendRegistry::add(QStringLiteral("shortLinks"), {&addShortLinkRules, {}, {}});
}

}  // namespace dorv::core
