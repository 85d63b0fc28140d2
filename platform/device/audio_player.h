// Playing the application's sound assets (the training timer's mp3 signals).
//
// Each player plays one sound at a time; several players play at once. Without an audio output
// (a machine with no sound device) players report isAvailable() false and play() raises
// UnsupportedError at once: a sound never blocks or stops the caller.
#pragma once

#include "platform/async/task.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace dorv::platform::modules {
class MediaAudioOutput;
}

namespace dorv::platform::device {

// A sound asset that is not there.
class AudioAssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The address of an asset path ("audio/phase.mp3") below the first root that has it: Qt
// resource roots (":/") become qrc: URLs, folders file: URLs. None when no root has it.
std::optional<QUrl> resolveSoundAsset(const QString& assetPath, const QStringList& roots);

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual bool isAvailable() const = 0;
  // Why the player is not available; empty when it is.
  virtual QString whyUnavailable() const {
    return isAvailable() ? QString() : QStringLiteral("no audio output on this device");
  }
  // Plays the asset from its start, stopping what this player played before. Raises
  // UnsupportedError without an audio output and AudioAssetError for an unknown asset.
  virtual async::Task<void> play(const QString& assetPath) = 0;
  virtual void stop() = 0;
  virtual void setVolume(double volume) = 0;  // 0..1
};

// QtMultimedia (QMediaPlayer with its own QAudioOutput), in the sound module that the first
// isAvailable() or play() loads. Without the module a player is unavailable, and play() raises
// UnsupportedError saying why the module could not be loaded.
class MediaAudioPlayer final : public AudioPlayer {
 public:
  explicit MediaAudioPlayer(QStringList assetRoots = {QStringLiteral(":/")});
  ~MediaAudioPlayer() override;
  bool isAvailable() const override;
  QString whyUnavailable() const override;
  async::Task<void> play(const QString& assetPath) override;
  void stop() override;
  void setVolume(double volume) override;

 private:
  QStringList roots_;
  double volume_ = 1.0;
  std::unique_ptr<modules::MediaAudioOutput> player_;
};

// Why the sound module cannot be loaded; empty once it is loaded. Loads it when it was not tried.
QString mediaAudioModuleError();

// Records what was played; `available` and `missing` shape its answers.
class FakeAudioPlayer final : public AudioPlayer {
 public:
  bool available = true;
  QStringList missing;  // asset paths that raise AudioAssetError
  QStringList played;
  int stops = 0;
  double volume = 1.0;
  bool isAvailable() const override { return available; }
  async::Task<void> play(const QString& assetPath) override;
  void stop() override { ++stops; }
  void setVolume(double v) override { volume = v; }
};

}  // namespace dorv::platform::device
