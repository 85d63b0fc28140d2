/*
 * Registers the feature's backend part, then a factory under the name "FeedbackScreen" that builds
 * a new, parentless screen at each call.
 */
#include "features/feedback/register_feedback.h"

#include "core/router/screen_registry.h"
#include "features/feedback/backend/feedback_backend.h"
#include "features/feedback/presentation/feedback_screen.h"

namespace dorv::feedback {

void registerFeedback() {
  registerFeedbackBackend();
  core::ScreenRegistry::add(QStringLiteral("FeedbackScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new FeedbackScreen; });
}

}  // namespace dorv::feedback
