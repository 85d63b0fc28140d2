// The training sounds on audio players: one player per key at full volume, a failed play asked
// for once more under "assets/", a player without an audio output skipped without a word, and
// the five shipped sounds found in the bundle's asset folder.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QFile>

#include "features/training/data/player_sound_sink.h"
#include "platform/device/audio_player.h"
#include "tests/support/settle.h"

namespace dorv::training {
namespace {

struct Players {
  QList<platform::device::FakeAudioPlayer*> made;
  std::function<std::unique_ptr<platform::device::AudioPlayer>()> factory(
      std::function<void(platform::device::FakeAudioPlayer&)> setUp = {}) {
    return [this, setUp] {
      auto player = std::make_unique<platform::device::FakeAudioPlayer>();
      player->volume = 0.3;
      if (setUp) setUp(*player);
      made.append(player.get());
      return player;
    };
  }
  QStringList played() const {
    QStringList out;
    for (auto* p : made) out += p->played;
    out.sort();  // each key has a player of its own; their order is no one's concern
    return out;
  }
};

TEST(PlayerSoundSinkTest, EachKeyPlaysItsAssetAndAFailureTriesTheAssetsPathOnce) {
  Players players;
  PlayerSoundSink sink(players.factory([](platform::device::FakeAudioPlayer& p) { p.missing = {"audio/finish.mp3"}; }));
  ASSERT_EQ(players.made.size(), 5);
  for (auto* p : players.made) EXPECT_EQ(p->volume, 1.0);
  sink.play("phase");
  sink.play("finish");
  sink.play("nothing-of-that-name");
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(players.played(), (QStringList{"assets/audio/finish.mp3", "audio/phase.mp3"}));
  int stops = 0;
  for (auto* p : players.made) stops += p->stops;
  EXPECT_EQ(stops, 3) << "a stop before each play, and one more before the second try";
  sink.stopAll();
  int after = 0;
  for (auto* p : players.made) after += p->stops;
  EXPECT_EQ(after, stops + 5);
}

TEST(PlayerSoundSinkTest, WithoutAnAudioOutputNothingPlaysAndNothingRaises) {
  Players players;
  PlayerSoundSink sink(players.factory([](platform::device::FakeAudioPlayer& p) { p.available = false; }));
  EXPECT_NO_THROW(sink.play("countdown"));
  ::dorv::test::settleUntilIdle({});
  EXPECT_TRUE(players.played().isEmpty());
}

// Why the sounds are not heard: told before any sound plays where there is no output, after a
// play that found no sound either way, never while they play; and logged once for a reason,
// however many sinks meet it.
TEST(PlayerSoundSinkTest, WhyTheSoundsAreSilentIsToldAndLoggedOnce) {
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext& at, const QString& m) {
        if (QByteArray(at.category) == "dorv.training.sounds") logged << m;
      });
  Players silent;
  PlayerSoundSink first(silent.factory([](platform::device::FakeAudioPlayer& p) { p.available = false; }));
  EXPECT_EQ(first.silentReason(), "no audio output on this device");
  first.play("phase");
  first.play("countdown");
  ::dorv::test::settleUntilIdle({});
  PlayerSoundSink second(silent.factory([](platform::device::FakeAudioPlayer& p) { p.available = false; }));
  second.play("phase");
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(second.silentReason(), "no audio output on this device");

  Players missing;
  PlayerSoundSink lost(missing.factory([](platform::device::FakeAudioPlayer& p) {
    p.missing = {"audio/blip.mp3", "assets/audio/blip.mp3"};
  }));
  EXPECT_EQ(lost.silentReason(), QString()) << "nothing is known to be wrong before a sound is missed";
  lost.play("phase");
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(lost.silentReason(), QString());
  lost.play("blip");
  ::dorv::test::settleUntilIdle({});
  EXPECT_EQ(lost.silentReason(), "no sound asset assets/audio/blip.mp3");
  qInstallMessageHandler(previous);
  // A reason met earlier in this run of the program was logged then.
  EXPECT_LE(logged.count("training sounds are off: no audio output on this device"), 1)
      << logged.join("; ").toStdString();
  EXPECT_EQ(logged.count("training sounds are off: no sound asset assets/audio/blip.mp3"), 1)
      << logged.join("; ").toStdString();
}

TEST(PlayerSoundSinkTest, TheFiveSoundsShipWithTheAssets) {
  for (const QString& path : trainingSoundAssets()) {
    QFile file(QStringLiteral(DORV_SOURCE_DIR "/assets/") + path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray head = file.read(3);
    EXPECT_TRUE(head == "ID3" || (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0))
        << path.toStdString() << " is no MP3";
    const auto resolved = platform::device::resolveSoundAsset(path, {QStringLiteral(DORV_SOURCE_DIR "/assets")});
    ASSERT_TRUE(resolved.has_value()) << path.toStdString();
    EXPECT_TRUE(resolved->isLocalFile());
  }
}

}  // namespace
}  // namespace dorv::training
