/*
 * Hands the feedback rules to the backend registry by address: database rules first, storage rules
 * last, the middle slot empty.
 */
#include "features/feedback/backend/feedback_backend.h"

#include "features/feedback/backend/feedback_rules.h"
#include "platform/backend/backend_registry.h"

namespace dorv::feedback {

void registerFeedbackBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("feedback"),
                                          {&addFeedbackRules, {}, &addFeedbackStorageRules});
}

}  // namespace dorv::feedback
