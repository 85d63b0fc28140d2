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
  NetworkImageLoader* images = nullptr;     // not owned
  // A new audio player each call (one per sound).
  std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
};

// The real services of this desktop.
DeviceServices systemDeviceServices(PreferencesStore& preferences);

}  // namespace dorv::platform::device
