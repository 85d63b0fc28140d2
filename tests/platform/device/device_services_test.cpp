/*
 * Checks that a DeviceServices bundle is wired up: calls made through the bundle of fakes must
 * show up in the fake objects the test holds, and the system bundle must have each listed service
 * in place.
 */
#include "platform/device/device_services.h"
#include "tests/platform/device/await_task.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(DeviceServices, TheFakesAreReachableThroughTheBundle) {
  dorv::test::TempDataDir data;
  FakeDeviceServices fakes(data.path());
  DeviceServices services = fakes.services();
  test::awaitValue(services.launcher->launch(QUrl("https://dorv.sk/")));
  EXPECT_EQ(fakes.launcher->launched.size(), 1);
  auto player = services.makeAudioPlayer();
  test::awaitValue(player->play("audio/blip.mp3"));
  ASSERT_EQ(fakes.audioPlayers.size(), 1);
  EXPECT_EQ(fakes.audioPlayers[0]->played, QStringList{"audio/blip.mp3"});
  // The client's 404 is an ordinary response, not a failed request; it is the image loader that
  // has to turn it into ImageLoadError.
  fakes.http->handler = [](const HttpRequest&) { return HttpResponse{404, {}, {}}; };
  auto image = test::awaitTask(services.images->load(QUrl("https://x/y.jpg")));
  EXPECT_TRUE(image->failedWith<ImageLoadError>());
}

TEST(DeviceServices, TheSystemBundleIsComplete) {
  dorv::test::TempDataDir data;
  // Declared before the bundle, like the folder above, so both outlive the services built on them.
  MemoryPreferencesStore prefs;
  const DeviceServices s = systemDeviceServices(prefs);
  EXPECT_TRUE(s.preferences && s.directories && s.launcher && s.imagePicker && s.clipboard && s.lifecycle && s.http &&
              s.deviceInfo && s.wakeLock && s.haptics && s.orientation && s.qrScanner && s.images && s.makeAudioPlayer);
  EXPECT_FALSE(s.qrScanner->isSupported());
}

}  // namespace
}  // namespace dorv::platform::device
