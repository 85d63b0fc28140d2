/*
 * Binds each device service to its desktop implementation and gives screens one way to reach it.
 * The lookups at the end find a container, from a widget's scope or handed in directly, and read
 * the provider there, so a container's overrides win. Without a container they build the desktop
 * service themselves, a new object on each call. Image picking takes one step more: its provider
 * holds a function that makes a picker for a window, and PhotoPicker wraps the result.
 */
#include "core/providers/device_providers.h"

#include <QWidget>

#include "core/io/photo_picker.h"

#include "platform/device/clipboard.h"
#include "platform/device/directories.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/device/wake_lock.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::core {

namespace {

ImagePickerSource fileDialogPicking() {
  return [](QWidget* window) -> std::shared_ptr<platform::device::ImagePicker> {
    // Made at the first pick and kept until the program ends, so it outlives the pickers built
    // from it.
    static platform::device::SystemDirectories directories;
    return std::make_shared<platform::device::FileDialogImagePicker>(directories, window);
  };
}

}  // namespace

// Holds a source and not a picker, because the window to open over is known only when a screen
// asks.
const platform::state::Provider<ImagePickerSource> imagePickerProvider([](platform::state::Ref&) {
  return fileDialogPicking();
});

const platform::state::Provider<std::shared_ptr<platform::device::Clipboard>> clipboardProvider(
    [](platform::state::Ref&) -> std::shared_ptr<platform::device::Clipboard> {
      return std::make_shared<platform::device::SystemClipboard>();
    });

// A desktop has no haptic engine and no orientations to ask for.
const platform::state::Provider<std::shared_ptr<platform::device::Haptics>> hapticsProvider(
    [](platform::state::Ref&) -> std::shared_ptr<platform::device::Haptics> {
      return std::make_shared<platform::device::NoHaptics>();
    });

const platform::state::Provider<std::shared_ptr<platform::device::OrientationControl>> orientationControlProvider(
    [](platform::state::Ref&) -> std::shared_ptr<platform::device::OrientationControl> {
      return std::make_shared<platform::device::NoOrientationControl>();
    });

// One lock per session, so that every screen that keeps the display awake shares it.
const platform::state::Provider<std::shared_ptr<platform::device::WakeLock>> wakeLockProvider(
    [](platform::state::Ref&) -> std::shared_ptr<platform::device::WakeLock> {
      return std::make_shared<platform::device::SystemWakeLock>();
    });

const platform::state::Provider<std::shared_ptr<platform::device::Directories>> directoriesProvider(
    [](platform::state::Ref&) -> std::shared_ptr<platform::device::Directories> {
      return std::make_shared<platform::device::SystemDirectories>();
    });

// The returned source owns the picker and hands out the same instance on each call; the window is
// ignored.
ImagePickerSource pickingWith(std::shared_ptr<platform::device::ImagePicker> picker) {
  return [picker = std::move(picker)](QWidget*) { return picker; };
}

// The container is searched from the widget itself, but the dialog opens over its top-level
// window. A null context gives a null window.
std::shared_ptr<PhotoPicker> imagePickerFor(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  const ImagePickerSource source = container ? container->read(imagePickerProvider) : fileDialogPicking();
  return std::make_shared<PhotoPicker>(source(window), context);
}

std::shared_ptr<platform::device::Haptics> hapticsOf(const QWidget* context) {
  if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context))
    return c->read(hapticsProvider);
  return std::make_shared<platform::device::NoHaptics>();
}

std::shared_ptr<platform::device::OrientationControl> orientationControlOf(const QWidget* context) {
  if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context))
    return c->read(orientationControlProvider);
  return std::make_shared<platform::device::NoOrientationControl>();
}

// Sharing one lock depends on the container: outside a scope two calls give two locks, so keep the
// returned pointer instead of asking again.
std::shared_ptr<platform::device::WakeLock> wakeLockOf(const QWidget* context) {
  if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context))
    return c->read(wakeLockProvider);
  return std::make_shared<platform::device::SystemWakeLock>();
}

// Takes the container itself, so code that has no widget at hand can ask too.
std::shared_ptr<platform::device::Clipboard> clipboardOf(platform::state::ProviderContainer* container) {
  if (container) return container->read(clipboardProvider);
  return std::make_shared<platform::device::SystemClipboard>();
}

std::shared_ptr<platform::device::Directories> directoriesOf(platform::state::ProviderContainer* container) {
  if (container) return container->read(directoriesProvider);
  return std::make_shared<platform::device::SystemDirectories>();
}

}  // namespace dorv::core
