#include "platform/device/audio_player.h"
#include "platform/device/device_errors.h"
#include "platform/modules/module_library.h"
#include "tests/platform/device/await_task.h"
#include "tests/support/temp_data_dir.h"

#include "dorv/test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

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

// A machine without a sound card may still have a sound system: PulseAudio with a null sink only.
// A phase sound played through the sound module reaches it and is read back from the sink's
// monitor, not silent. (The sound system is named before the module's first use: each test runs
// in a process of its own.)
TEST(AudioPlayer, APhaseSoundReachesASoundSystemWithOnlyANullSink) {
  const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
  if (pulseaudio.isEmpty() || parec.isEmpty())
    GTEST_SKIP() << "PulseAudio and its tools are not installed (scripts/setup-deps installs them)";
  dorv::test::TempDataDir dir;
  const QString socket = dir.filePath(QStringLiteral("native"));
  qputenv("PULSE_RUNTIME_PATH", dir.filePath(QStringLiteral("run")).toLocal8Bit());
  qputenv("PULSE_STATE_PATH", dir.filePath(QStringLiteral("state")).toLocal8Bit());
  qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(pulseaudio,
               {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=dorv_null"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
  ASSERT_TRUE(server.waitForStarted(5000)) << server.errorString().toStdString();
  QDeadlineTimer ready(10000);
  while (!QFileInfo::exists(socket) && !ready.hasExpired()) server.waitForFinished(20);
  ASSERT_TRUE(QFileInfo::exists(socket)) << "the sound system did not start";

  QProcess recorder;
  recorder.start(parec, {QStringLiteral("-d"), QStringLiteral("dorv_null.monitor"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--channels=1"), QStringLiteral("--rate=8000")});
  ASSERT_TRUE(recorder.waitForStarted(5000));
  MediaAudioPlayer player({QStringLiteral(DORV_SOURCE_DIR "/assets")});
  ASSERT_TRUE(player.isAvailable()) << player.whyUnavailable().toStdString();
  auto played = test::awaitTask(player.play(QStringLiteral("audio/phase.mp3")), 5000);
  ASSERT_FALSE(played->error) << async::describeError(played->error).toStdString();
  // The loudest sample the monitor gave back while the sound played; a few seconds at most.
  int peak = 0;
  qint64 samples = 0;
  QByteArray rest;
  QDeadlineTimer deadline(10000);
  while (peak < 1000 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    recorder.waitForReadyRead(20);
    rest += recorder.readAllStandardOutput();
    const qsizetype whole = rest.size() / 2 * 2;
    samples += whole / 2;
    for (qsizetype i = 0; i < whole; i += 2)
      peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(rest.constData() + i))));
    rest.remove(0, whole);
  }
  player.stop();
  recorder.kill();
  recorder.waitForFinished(5000);
  server.terminate();
  if (!server.waitForFinished(5000)) server.kill();
  EXPECT_GE(peak, 1000) << "the null sink heard only silence in " << samples << " samples";
}

}  // namespace
}  // namespace dorv::platform::device
