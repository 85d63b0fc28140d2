/*
 * Puts one readability check between the device's picker and the screens. Both pick coroutines
 * copy the members they need, await the device and pass its answer through keepReadable, which
 * splits it into readable files and names to refuse. PickedCopies works apart from that: it
 * gathers the paths of a form's picks and deletes them through the picker's directories on
 * remove().
 */
#include "core/io/photo_picker.h"

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/device_providers.h"
#include "core/widgets/dorv_note.h"
#include "platform/device/directories.h"
#include "platform/state/provider_scope.h"

namespace dorv::core {

PhotoPicker::PhotoPicker(std::shared_ptr<platform::device::ImagePicker> device, QWidget* context)
    : device_(std::move(device)), context_(context) {}

QList<platform::device::PickedImage> PhotoPicker::keepReadable(QWidget* context,
                                                               const QList<platform::device::PickedImage>& picked) {
  QList<platform::device::PickedImage> readable;
  QStringList refused;
  for (const platform::device::PickedImage& image : picked) {
    if (image.readable)
      readable.append(image);
    else
      refused.append(image.name);
  }
  if (!refused.isEmpty() && context)
    showDorvNote(context->window(), unreadablePhotosText(l10nOf(context), refused), DorvNoteOptions{.error = true});
  return readable;
}

platform::async::Task<std::optional<platform::device::PickedImage>> PhotoPicker::pickImage(
    platform::device::ImagePickOptions options) {
  // Nothing after the co_await touches the members, so the coroutine does not need this object to
  // outlive the dialog. The QPointer turns null if the widget is destroyed meanwhile, and
  // keepReadable then still filters but shows no note.
  const std::shared_ptr<platform::device::ImagePicker> device = device_;
  const QPointer<QWidget> context = context_;
  platform::async::Task<std::optional<platform::device::PickedImage>> picking = device->pickImage(options);
  const std::optional<platform::device::PickedImage> picked = co_await std::move(picking);
  if (!picked) co_return std::nullopt;
  const QList<platform::device::PickedImage> readable = keepReadable(context.data(), {*picked});
  if (readable.isEmpty()) co_return std::nullopt;
  co_return readable.first();
}

platform::async::Task<QList<platform::device::PickedImage>> PhotoPicker::pickMultiImage(
    platform::device::ImagePickOptions options, int limit) {
  const std::shared_ptr<platform::device::ImagePicker> device = device_;
  const QPointer<QWidget> context = context_;
  platform::async::Task<QList<platform::device::PickedImage>> picking = device->pickMultiImage(options, limit);
  const QList<platform::device::PickedImage> picked = co_await std::move(picking);
  co_return keepReadable(context.data(), picked);
}

void PickedCopies::note(QWidget* form, const QStringList& paths) {
  // The first form noted settles the picker; later calls only add paths, whatever form they name.
  if (!picker_) picker_ = imagePickerFor(form)->device();
  paths_.append(paths);
}

void PickedCopies::remove() {
  if (picker_)
    for (const QString& path : paths_) platform::device::removeTemporaryFile(picker_->directories(), path);
  // The picker stays set, so more paths can be noted afterwards, and a second remove() finds an
  // empty list.
  paths_.clear();
}

}  // namespace dorv::core
