/*
 * Registers a factory for the training screen under the name "TrainingScreen" and passes the
 * engine's messenger on to the training providers.
 */
#include "features/training/register_training.h"

#include "core/router/screen_registry.h"
#include "features/training/presentation/training_providers.h"
#include "features/training/presentation/training_screen.h"

namespace dorv::training {

void registerTraining() {
  // The new screen has no parent, so its receiver must take ownership.
  core::ScreenRegistry::add(QStringLiteral("TrainingScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new TrainingScreen; });
}

void setTrainingChannelMessenger(platform::engine::ChannelMessenger* messenger) { setTrainingMessenger(messenger); }

}  // namespace dorv::training
