#include "platform/device/audio_player.h"
#include "platform/device/device_errors.h"
#include "tests/platform/device/await_task.h"
#include "tests/support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(AudioPlayer, FindsAssetsBelowTheFirstRootThatHasThem) {
  dorv::test::TempDataDir data;
  QDir(data.path()).mkpath("bundle/assets/audio");
  QFile f(data.filePath("bundle/assets/audio/phase.mp3"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("ID3");
  f.close();
  const QStringList roots = {":/", data.filePath("bundle")};
  EXPECT_EQ(resolveSoundAsset("assets/audio/phase.mp3", roots),
            QUrl::fromLocalFile(data.filePath("bundle/assets/audio/phase.mp3")));
  EXPECT_EQ(resolveSoundAsset("audio/phase.mp3", roots), std::nullopt) << "the caller retries with assets/";
  EXPECT_EQ(resolveSoundAsset("assets/audio/../audio/phase.mp3", roots), std::nullopt);
  EXPECT_EQ(resolveSoundAsset("", roots), std::nullopt);
}

TEST(AudioPlayer, WithoutAnAudioOutputSeveralPlayersReportUnavailableAtOnce) {
  if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has an audio output";
  std::vector<std::unique_ptr<MediaAudioPlayer>> players;
  for (int i = 0; i < 5; ++i) players.push_back(std::make_unique<MediaAudioPlayer>());
  for (auto& p : players) {
    EXPECT_FALSE(p->isAvailable());
    p->setVolume(1.0);
    p->stop();
    auto played = test::awaitTask(p->play("audio/prepare.mp3"), 1000);
    EXPECT_TRUE(played->failedWith<UnsupportedError>());
  }
}

}  // namespace
}  // namespace dorv::platform::device
