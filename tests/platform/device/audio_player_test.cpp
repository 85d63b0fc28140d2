#include "platform/device/audio_player.h"
#include "platform/device/device_errors.h"
#include "platform/modules/module_library.h"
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

// Qt Multimedia comes with the sound module, which the test build finds beside the program
// library as the bundle does; a module that is not there is reported with its name and folders.
TEST(AudioPlayer, TheSoundModuleIsFoundAndAMissingModuleIsReportedNotFatal) {
  EXPECT_EQ(mediaAudioModuleError(), QString());
  dorv::test::TempDataDir empty;
  modules::ModuleLibrary missing(QStringLiteral("dorv_no_such_module"), {empty.path()});
  EXPECT_EQ(missing.resolve("dorv_anything"), nullptr);
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_TRUE(missing.error().contains(QStringLiteral("dorv_no_such_module"))) << missing.error().toStdString();
  EXPECT_TRUE(missing.error().contains(empty.path())) << missing.error().toStdString();
  EXPECT_EQ(missing.resolve("dorv_anything"), nullptr) << "a failed load is not tried again";
}

}  // namespace
}  // namespace dorv::platform::device
