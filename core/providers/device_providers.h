// The device services that screens use, as providers: the image picker, the clipboard, haptic
// feedback, screen-orientation requests and keeping the screen awake. Each has the real service of this desktop as its
// value; a test hands its own through the container's overrides instead of changing a global.
//
//   ProviderContainer c({imagePickerProvider.overrideWithValue(pickingWith(fakePicker))});
//   const auto picker = imagePickerFor(this);      // the file dialog over this screen's window
//   hapticsOf(this).perform(HapticCue::selectionClick);
#pragma once

#include <functional>
#include <memory>

#include "platform/state/provider.h"

class QWidget;

namespace dorv::platform::device {
class Clipboard;
class Directories;
class Haptics;
class ImagePicker;
class OrientationControl;
class WakeLock;
}  // namespace dorv::platform::device

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::core {

class PhotoPicker;

// Makes the picker for a pick over `window` (the desktop's file dialog opens window-modal over it).
using ImagePickerSource = std::function<std::shared_ptr<platform::device::ImagePicker>(QWidget* window)>;

extern const platform::state::Provider<ImagePickerSource> imagePickerProvider;
extern const platform::state::Provider<std::shared_ptr<platform::device::Clipboard>> clipboardProvider;
extern const platform::state::Provider<std::shared_ptr<platform::device::Haptics>> hapticsProvider;
extern const platform::state::Provider<std::shared_ptr<platform::device::OrientationControl>>
    orientationControlProvider;
extern const platform::state::Provider<std::shared_ptr<platform::device::WakeLock>> wakeLockProvider;
// The folders files are saved into (exports, downloads).
extern const platform::state::Provider<std::shared_ptr<platform::device::Directories>> directoriesProvider;

// A source that hands out `picker` for every window (for overriding imagePickerProvider).
ImagePickerSource pickingWith(std::shared_ptr<platform::device::ImagePicker> picker);

// The services of the container of the nearest provider scope at or above `context`; the real
// ones of this desktop when there is none. The picker refuses unreadable files over `context`'s
// window and hands back only readable ones (core/io/photo_picker.h).
std::shared_ptr<PhotoPicker> imagePickerFor(QWidget* context);
std::shared_ptr<platform::device::Haptics> hapticsOf(const QWidget* context);
std::shared_ptr<platform::device::OrientationControl> orientationControlOf(const QWidget* context);
std::shared_ptr<platform::device::WakeLock> wakeLockOf(const QWidget* context);
// The clipboard of `container`; the system's when it is null.
std::shared_ptr<platform::device::Clipboard> clipboardOf(platform::state::ProviderContainer* container);
// The folders of `container`; the system's when it is null.
std::shared_ptr<platform::device::Directories> directoriesOf(platform::state::ProviderContainer* container);

}  // namespace dorv::core
