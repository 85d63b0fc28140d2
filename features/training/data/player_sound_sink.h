// The training sounds on audio players, one player per sound key so that a countdown and a phase
// signal can sound together. A sound that fails is asked for once more under "assets/" and then
// given up: without an audio device every play fails and the run goes on. Why the sounds are not
// heard is logged once and told by silentReason() (the training information sheet shows it).
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "features/training/domain/training_engine.h"
#include "platform/async/lifetime_guard.h"

namespace dorv::platform::device {
class AudioPlayer;
}

namespace dorv::training {

// Sound key -> asset path ("audio/phase.mp3").
const QHash<QString, QString>& trainingSoundAssets();

class PlayerSoundSink final : public TrainingSoundSink {
 public:
  // makePlayer is called once per sound key.
  explicit PlayerSoundSink(const std::function<std::unique_ptr<platform::device::AudioPlayer>()>& makePlayer);
  ~PlayerSoundSink() override;
  void play(const QString& key) override;
  void stopAll() override;
  QString silentReason() const override;

 private:
  platform::async::Task<void> playAsset(std::shared_ptr<platform::device::AudioPlayer> player, QString path);
  void noteSilence(const QString& why) const;

  mutable QString silentReason_;
  QHash<QString, std::shared_ptr<platform::device::AudioPlayer>> players_;
  platform::async::LifetimeGuard lifetime_;
};

// Players of the bundle's sounds: MediaAudioPlayers reading the asset folder.
std::function<std::unique_ptr<platform::device::AudioPlayer>()> bundleAudioPlayers();

}  // namespace dorv::training
