/*
 * Registers addModerationRules with the backend registry under "moderation" and leaves the entry's
 * two other slots empty.
 */
#include "features/moderation/backend/moderation_backend.h"

#include "features/moderation/backend/moderation_rules.h"
#include "platform/backend/backend_registry.h"

namespace dorv::moderation {

void registerModerationBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("moderation"), {&addModerationRules, {}, {}});
}

}  // namespace dorv::moderation
