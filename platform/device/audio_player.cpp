/*
 * Plays sound assets through an output object created by a separately loaded module, so this code
 * reaches the media backend only through resolved symbols. play() checks availability, turns the
 * asset path into a URL, creates the output on first use and then hands it the URL. The module is
 * shared by all MediaAudioPlayer objects, while each keeps its own output and volume.
 */
#include "platform/device/audio_player.h"

#include "platform/device/device_errors.h"

#include "platform/modules/media_audio.h"
#include "platform/modules/module_library.h"

#include <QFileInfo>

namespace dorv::platform::device {

namespace {

// The function-local static is constructed on the first call, not at program start.
modules::ModuleLibrary& mediaAudioModule() {
  static modules::ModuleLibrary module(QString::fromLatin1(modules::kMediaAudioModule));
  return module;
}

}  // namespace

QString mediaAudioModuleError() {
  // The returned symbol is ignored: the call is made so that error() reflects an attempt to
  // resolve it.
  mediaAudioModule().resolve(modules::kOutputsAvailableSymbol);
  return mediaAudioModule().error();
}

std::optional<QUrl> resolveSoundAsset(const QString& assetPath, const QStringList& roots) {
  if (assetPath.isEmpty() || assetPath.contains(QLatin1String(".."))) return std::nullopt;
  for (QString root : roots) {
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    const QString candidate = root + assetPath;
    if (!QFileInfo(candidate).isFile()) continue;
    // With root ":/" and "audio/phase.mp3" the candidate is ":/audio/phase.mp3", which becomes
    // "qrc:/audio/phase.mp3".
    if (candidate.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + candidate);
    return QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath());
  }
  return std::nullopt;
}

MediaAudioPlayer::MediaAudioPlayer(QStringList assetRoots) : roots_(std::move(assetRoots)) {}

MediaAudioPlayer::~MediaAudioPlayer() {
  if (player_) player_->stop();
}

bool MediaAudioPlayer::isAvailable() const {
  const auto available =
      reinterpret_cast<modules::OutputsAvailable>(mediaAudioModule().resolve(modules::kOutputsAvailableSymbol));
  return available && available();
}

QString MediaAudioPlayer::whyUnavailable() const {
  if (isAvailable()) return QString();
  // An empty module error here means the module answered, but reported no outputs.
  const QString why = mediaAudioModule().error();
  return why.isEmpty() ? QStringLiteral("no audio output on this device") : why;
}

async::Task<void> MediaAudioPlayer::play(const QString& assetPath) {
  if (!isAvailable()) throw UnsupportedError(whyUnavailable().toStdString());
  const std::optional<QUrl> source = resolveSoundAsset(assetPath, roots_);
  if (!source) throw AudioAssetError("no sound asset " + assetPath.toStdString());
  if (!player_) {
    // Made on first use: a player without any output never touches the media backend.
    const auto make = reinterpret_cast<modules::NewOutput>(mediaAudioModule().resolve(modules::kNewOutputSymbol));
    if (!make) throw UnsupportedError(mediaAudioModule().error().toStdString());
    // Passing volume_ keeps a setVolume() made before the first play().
    player_.reset(make(static_cast<float>(volume_)));
  }
  player_->play(*source);
  co_return;
}

void MediaAudioPlayer::stop() {
  if (player_) player_->stop();
}

void MediaAudioPlayer::setVolume(double volume) {
  // Out-of-range values are pulled to the nearest end, so 1.7 is stored as 1.0.
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (player_) player_->setVolume(static_cast<float>(volume_));
}

// Checks in the same order as the real player; a refused play is not recorded in played.
async::Task<void> FakeAudioPlayer::play(const QString& assetPath) {
  if (!available) throw UnsupportedError("no audio output on this device");
  if (missing.contains(assetPath)) throw AudioAssetError("no sound asset " + assetPath.toStdString());
  played.append(assetPath);
  co_return;
}

}  // namespace dorv::platform::device
