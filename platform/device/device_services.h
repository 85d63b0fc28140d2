// The device services of one process, handed to the code that needs them; tests give fakes.
//
//   auto services = SystemDeviceServices::create(prefs);   // at start-up
//   services.launcher->launch(url);
#pragma once

#include "platform/device/app_lifecycle.h"
#include "platform/device/audio_player.h"
#include "platform/device/clipboard.h"
#include "platform/device/device_info.h"
#include "platform/device/directories.h"
#include "platform/device/haptics.h"
#include "platform/device/http_client.h"
#include "platform/device/image_picker.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "platform/device/qr_code.h"
#include "platform/device/url_launcher.h"
#include "platform/device/wake_lock.h"

#include <functional>
#include <memory>

namespace dorv::platform::device {

struct DeviceServices {
  PreferencesStore* preferences = nullptr;  // not owned: the process's store
  std::shared_ptr<Directories> directories;
  std::shared_ptr<UrlLauncher> launcher;
  std::shared_ptr<ImagePicker> imagePicker;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<AppLifecycle> lifecycle;
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<DeviceInfo> deviceInfo;
  std::shared_ptr<WakeLock> wakeLock;
  std::shared_ptr<Haptics> haptics;
  std::shared_ptr<OrientationControl> orientation;
  std::shared_ptr<QrScanner> qrScanner;
  NetworkImageLoader* images = nullptr;  // not owned
  // A new audio player each call (one per sound).
  std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
};

// The real services of this desktop.
DeviceServices systemDeviceServices(PreferencesStore& preferences);

// Fakes of every service, reachable by their own types for setting up and checking a test;
// services() hands them out as a DeviceServices. Directories lie below `root`.
struct FakeDeviceServices {
  explicit FakeDeviceServices(const QString& root);
  DeviceServices services();

  MemoryPreferencesStore preferences;
  std::shared_ptr<FolderDirectories> directories;
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  std::shared_ptr<FakeImagePicker> imagePicker;
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::shared_ptr<FakeAppLifecycle> lifecycle = std::make_shared<FakeAppLifecycle>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<FakeDeviceInfo> deviceInfo = std::make_shared<FakeDeviceInfo>();
  std::shared_ptr<FakeWakeLock> wakeLock = std::make_shared<FakeWakeLock>();
  std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
  std::shared_ptr<RecordingOrientationControl> orientation = std::make_shared<RecordingOrientationControl>();
  std::shared_ptr<UnsupportedQrScanner> qrScanner = std::make_shared<UnsupportedQrScanner>();
  NetworkImageLoader images{*http, nullptr};
  // Every audio player made so far (they stay alive here, so tests can look at them).
  QList<std::shared_ptr<FakeAudioPlayer>> audioPlayers;
};

}  // namespace dorv::platform::device
