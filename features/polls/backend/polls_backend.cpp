/*
 * Hands the polls' access rules and triggers to the registry as one part named polls; both are
 * passed as functions and not run here.
 */
#include "features/polls/backend/polls_backend.h"

#include "features/polls/backend/polls_rules.h"
#include "features/polls/backend/polls_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::polls {

void registerPollsBackend() {
  platform::backend::BackendRegistry::Part part;
  part.accessRules = &addPollsRules;
  part.triggers = &addPollsTriggers;
  platform::backend::BackendRegistry::add(QStringLiteral("polls"), std::move(part));
}

}  // namespace dorv::polls
