/*
 * Assembles the set of device services that the application receives, once with the system
 * implementations and once with fakes that a test can inspect. Most services are held by shared
 * pointers, but preferences and images are plain pointers, so their objects must outlive the
 * returned set. Audio players are supplied as a factory, because each caller needs its own.
 */
#include "platform/device/device_services.h"

namespace dorv::platform::device {

DeviceServices systemDeviceServices(PreferencesStore& preferences) {
  DeviceServices s;
  s.preferences = &preferences;
  auto directories = std::make_shared<SystemDirectories>();
  s.directories = directories;
  s.launcher = std::make_shared<SystemUrlLauncher>();
  // The picker is built on the same directories object that the set hands out.
  s.imagePicker = std::make_shared<FileDialogImagePicker>(*directories);
  s.clipboard = std::make_shared<SystemClipboard>();
  s.lifecycle = std::make_shared<QtAppLifecycle>();
  s.http = std::make_shared<NetworkHttpClient>();
  s.deviceInfo = std::make_shared<SystemDeviceInfo>();
  s.wakeLock = std::make_shared<SystemWakeLock>();
  s.haptics = std::make_shared<NoHaptics>();
  s.orientation = std::make_shared<NoOrientationControl>();
  s.qrScanner = std::make_shared<UnsupportedQrScanner>();
  s.images = &NetworkImageLoader::shared();
  s.makeAudioPlayer = [] { return std::make_unique<MediaAudioPlayer>(); };
  return s;
}

// imagePicker dereferences directories, so directories must be declared before it in the class:
// members are initialised in declaration order.
FakeDeviceServices::FakeDeviceServices(const QString& root)
    : directories(std::make_shared<FolderDirectories>(root)),
      imagePicker(std::make_shared<FakeImagePicker>(*directories)) {}

namespace {

// A player that forwards to a fake kept by FakeDeviceServices.
class SharedFakePlayer final : public AudioPlayer {
 public:
  // Sharing ownership lets a test read the fake's records after the player itself is destroyed.
  explicit SharedFakePlayer(std::shared_ptr<FakeAudioPlayer> fake) : fake_(std::move(fake)) {}
  bool isAvailable() const override { return fake_->isAvailable(); }
  async::Task<void> play(const QString& assetPath) override { return fake_->play(assetPath); }
  void stop() override { fake_->stop(); }
  void setVolume(double volume) override { fake_->setVolume(volume); }

 private:
  std::shared_ptr<FakeAudioPlayer> fake_;
};

}  // namespace

DeviceServices FakeDeviceServices::services() {
  DeviceServices s;
  s.preferences = &preferences;
  s.directories = directories;
  s.launcher = launcher;
  s.imagePicker = imagePicker;
  s.clipboard = clipboard;
  s.lifecycle = lifecycle;
  s.http = http;
  s.deviceInfo = deviceInfo;
  s.wakeLock = wakeLock;
  s.haptics = haptics;
  s.orientation = orientation;
  s.qrScanner = qrScanner;
  s.images = &images;
  // The factory captures this, so it must not be called after the FakeDeviceServices is gone. Each
  // call appends a new fake, leaving audioPlayers in creation order.
  s.makeAudioPlayer = [this]() -> std::unique_ptr<AudioPlayer> {
    auto fake = std::make_shared<FakeAudioPlayer>();
    audioPlayers.append(fake);
    return std::make_unique<SharedFakePlayer>(fake);
  };
  return s;
}

}  // namespace dorv::platform::device
