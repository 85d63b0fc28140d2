/*
 * Plays the short training signals by key and lets a run go on when a sound fails. play() looks up
 * the key's player and asset path and starts playAsset() without waiting for it. When both of that
 * coroutine's attempts fail, noteSilence() keeps the first reason, which silentReason() hands out.
 * The players are made in the constructor and none is added later. The destructor ends the
 * lifetime before it stops them, so a coroutine still waiting at that moment leaves the sink's
 * members alone.
 */
#include "features/training/data/player_sound_sink.h"

#include "core/assets/assets.h"
#include "platform/device/audio_player.h"

#include <QLoggingCategory>

#include <exception>

namespace dorv::training {

namespace {

Q_LOGGING_CATEGORY(trainingSounds, "dorv.training.sounds")

QString describe(const std::exception_ptr& error) {
  // An exception_ptr can only be read by throwing it again. The pointer must not be null, which
  // playAsset() checks before it calls.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  } catch (...) {
    return QStringLiteral("the sound could not be played");
  }
}

}  // namespace

const QHash<QString, QString>& trainingSoundAssets() {
  // One shared table, so that the separate begin() and end() calls in the constructor's loop refer
  // to the same hash.
  static const QHash<QString, QString> assets{
      {QStringLiteral("prepare"), QStringLiteral("audio/prepare.mp3")},
      {QStringLiteral("phase"), QStringLiteral("audio/phase.mp3")},
      {QStringLiteral("countdown"), QStringLiteral("audio/countdown.mp3")},
      {QStringLiteral("finish"), QStringLiteral("audio/finish.mp3")},
      {QStringLiteral("blip"), QStringLiteral("audio/blip.mp3")},
  };
  return assets;
}

PlayerSoundSink::PlayerSoundSink(const std::function<std::unique_ptr<platform::device::AudioPlayer>()>& makePlayer) {
  for (auto it = trainingSoundAssets().begin(); it != trainingSoundAssets().end(); ++it) {
    std::shared_ptr<platform::device::AudioPlayer> player = makePlayer ? makePlayer() : nullptr;
    // A key without a player is left out, and play() then ignores it. With no players at all,
    // silentReason() answers "no sound player".
    if (!player) continue;
    player->setVolume(1.0);
    players_.insert(it.key(), std::move(player));
  }
}

PlayerSoundSink::~PlayerSoundSink() {
  // Must come before the stops: a playAsset() that resumes after this finds its token dead and
  // does not write to the sink.
  lifetime_.end();
  stopAll();
}

void PlayerSoundSink::play(const QString& key) {
  const auto player = players_.constFind(key);
  const auto asset = trainingSoundAssets().constFind(key);
  if (player == players_.constEnd() || asset == trainingSoundAssets().constEnd()) return;
  // The coroutine gets its own share of the player and its own copy of the path, so both outlast
  // the sink if it goes first.
  platform::async::detach(playAsset(*player, *asset));
}

platform::async::Task<void> PlayerSoundSink::playAsset(std::shared_ptr<platform::device::AudioPlayer> player,
                                                       QString path) {
  // Taken before the first suspension, while the sink surely exists; afterwards the members may
  // only be touched if the token still holds.
  const platform::async::AliveToken alive = lifetime_.token();
  bool failed = false;
  try {
    player->stop();
    co_await player->play(path);
  } catch (...) {
    // C++ allows no co_await inside a catch block, so the failure is only marked here and the
    // second attempt is made below.
    failed = true;
  }
  if (!failed || !alive) co_return;
  std::exception_ptr error;
  try {
    player->stop();
    // "audio/phase.mp3" is tried as "assets/audio/phase.mp3" this time.
    co_await player->play(QStringLiteral("assets/") + path);
  } catch (...) {
    error = std::current_exception();
  }
  if (error && alive) noteSilence(describe(error));
}

void PlayerSoundSink::noteSilence(const QString& why) const {
  // The first reason stays. An empty one is not stored, so a later call can still supply one.
  if (!silentReason_.isEmpty() || why.isEmpty()) return;
  silentReason_ = why;
  // Once per reason in a run of the program, however many screens and sounds meet it.
  static QString logged;
  if (logged == why) return;
  logged = why;
  qCInfo(trainingSounds).noquote() << "training sounds are off:" << why;
}

QString PlayerSoundSink::silentReason() const {
  // With no failure noted yet, one of the players is asked why it cannot play. If it gives no
  // reason the result stays empty and the next call asks again.
  if (silentReason_.isEmpty()) {
    if (players_.isEmpty())
      noteSilence(QStringLiteral("no sound player"));
    else
      noteSilence(players_.cbegin().value()->whyUnavailable());
  }
  return silentReason_;
}

void PlayerSoundSink::stopAll() {
  for (const auto& player : std::as_const(players_)) {
    // Caught per player, so that one failing stop does not keep the others sounding and nothing is
    // thrown out of the destructor.
    try {
      player->stop();
    } catch (...) {
    }
  }
}

std::function<std::unique_ptr<platform::device::AudioPlayer>()> bundleAudioPlayers() {
  // The asset folder is looked up each time a player is made, not when this function is called.
  return [] { return std::make_unique<platform::device::MediaAudioPlayer>(QStringList{core::assetDirectory()}); };
}

}  // namespace dorv::training
