// What the training screen runs its engine with: the sounds, haptics, wake lock, the platform
// channel, the totals writer and the analytics hook. The program's defaults are the bundle's
// sounds on audio players, the system wake lock, the engine's channel messenger and the user
// document through the program's database; tests override the provider with fakes.
#pragma once

#include <functional>
#include <memory>

#include "features/training/domain/training_engine.h"
#include "platform/state/provider.h"

namespace dorv::platform::device {
class PreferencesStore;
class UrlLauncher;
}  // namespace dorv::platform::device

namespace dorv::training {

struct TrainingServices {
  std::function<std::shared_ptr<TrainingSoundSink>()> makeSounds;  // one sink per screen
  std::shared_ptr<platform::device::Haptics> haptics;
  std::shared_ptr<platform::device::WakeLock> wakeLock;
  platform::engine::ChannelMessenger* channel = nullptr;
  std::shared_ptr<TrainingTotalsWriter> totals;
  std::function<void(const QString&, const QString&, qint64)> track;
  platform::async::Scheduler* scheduler = nullptr;  // null: the default scheduler
};

extern const platform::state::Provider<std::shared_ptr<TrainingServices>> trainingServicesProvider;

// The channel messenger the engine talks to the platform through (set once at start-up; none:
// the channel has no receiver).
void setTrainingMessenger(platform::engine::ChannelMessenger* messenger);

}  // namespace dorv::training
