/*
 * Builds the services the training screen creates its engine from, inside a provider whose factory
 * reads the stored messenger pointer as it runs. setTrainingMessenger therefore has to be called
 * before the factory runs, or `channel` is null.
 */
#include "features/training/presentation/training_providers.h"

#include "core/analytics/analytics.h"
#include "core/data/database_provider.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/training/data/player_sound_sink.h"
#include "features/training/data/user_training_totals.h"
#include "platform/device/haptics.h"
#include "platform/device/wake_lock.h"

namespace dorv::training {

namespace {
// Not owned: nothing here deletes it, so the messenger has to outlive the engines that use it.
platform::engine::ChannelMessenger* gMessenger = nullptr;
}

void setTrainingMessenger(platform::engine::ChannelMessenger* messenger) { gMessenger = messenger; }

const platform::state::Provider<std::shared_ptr<TrainingServices>> trainingServicesProvider(
    [](platform::state::Ref& ref) {
      auto services = std::make_shared<TrainingServices>();
      services->makeSounds = [] { return std::make_shared<PlayerSoundSink>(bundleAudioPlayers()); };
      services->haptics = std::make_shared<platform::device::NoHaptics>();
      services->wakeLock = std::make_shared<platform::device::SystemWakeLock>();
      services->channel = gMessenger;
      const core::DatabaseHandle db = ref.watch(core::databaseProvider);
      // The lambda holds its own copy of the handle, so it stays usable after the factory has
      // returned.
      services->totals = std::make_shared<UserTrainingTotals>([db] { return db.get(); });
      services->track = [](const QString& name, const QString& key, qint64 value) {
        core::Analytics::instance().track(name, key, value);
      };
      return services;
    });

}  // namespace dorv::training
