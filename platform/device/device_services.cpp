#include "platform/device/device_services.h"

namespace dorv::platform::device {

DeviceServices systemDeviceServices(PreferencesStore& preferences) {
  DeviceServices s;
  s.preferences = &preferences;
  auto directories = std::make_shared<SystemDirectories>();
  s.directories = directories;
  s.launcher = std::make_shared<SystemUrlLauncher>();
  s.imagePicker = std::make_shared<FileDialogImagePicker>(*directories);
  s.clipboard = std::make_shared<SystemClipboard>();
  s.lifecycle = std::make_shared<QtAppLifecycle>();
  s.http = std::make_shared<NetworkHttpClient>(sharedNetworkAccessManager());
  s.deviceInfo = std::make_shared<SystemDeviceInfo>();
  s.wakeLock = std::make_shared<SystemWakeLock>();
  s.haptics = std::make_shared<NoHaptics>();
  s.orientation = std::make_shared<NoOrientationControl>();
  s.qrScanner = std::make_shared<UnsupportedQrScanner>();
  s.images = &NetworkImageLoader::shared();
  s.makeAudioPlayer = [] { return std::make_unique<MediaAudioPlayer>(); };
  return s;
}

}  // namespace dorv::platform::device
