#include "platform/device/audio_player.h"

#include "platform/device/device_errors.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace dorv::platform::device {

std::optional<QUrl> resolveSoundAsset(const QString& assetPath, const QStringList& roots) {
  if (assetPath.isEmpty() || assetPath.contains(QLatin1String(".."))) return std::nullopt;
  for (QString root : roots) {
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    const QString candidate = root + assetPath;
    if (!QFileInfo(candidate).isFile()) continue;
    if (candidate.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + candidate);
    return QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath());
  }
  return std::nullopt;
}

MediaAudioPlayer::MediaAudioPlayer(QStringList assetRoots) : roots_(std::move(assetRoots)) {}

MediaAudioPlayer::~MediaAudioPlayer() {
  if (player_) player_->stop();
}

bool MediaAudioPlayer::isAvailable() const { return !QMediaDevices::audioOutputs().isEmpty(); }

async::Task<void> MediaAudioPlayer::play(const QString& assetPath) {
  if (!isAvailable()) throw UnsupportedError("no audio output on this device");
  const std::optional<QUrl> source = resolveSoundAsset(assetPath, roots_);
  if (!source) throw AudioAssetError("no sound asset " + assetPath.toStdString());
  if (!player_) {
    // Made on first use: a player without any output never touches the media backend.
    output_ = std::make_unique<QAudioOutput>(QMediaDevices::defaultAudioOutput());
    output_->setVolume(static_cast<float>(volume_));
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
  }
  player_->stop();
  if (player_->source() != *source) player_->setSource(*source);  // a loaded sound stays loaded
  player_->setPosition(0);
  player_->play();
  co_return;
}

void MediaAudioPlayer::stop() {
  if (player_) player_->stop();
}

void MediaAudioPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (output_) output_->setVolume(static_cast<float>(volume_));
}

async::Task<void> FakeAudioPlayer::play(const QString& assetPath) {
  if (!available) throw UnsupportedError("no audio output on this device");
  if (missing.contains(assetPath)) throw AudioAssetError("no sound asset " + assetPath.toStdString());
  played.append(assetPath);
  co_return;
}

}  // namespace dorv::platform::device
