// The photo picker every screen uses: the device's picker, with each picked file checked once
// here. A file that is empty, cut, no picture or too large to decode is never handed to the
// screen: the picker refuses it in a note over the screen's window that names it (one note for
// all the refused files of one pick) and returns only the readable ones.
//
//   const auto picker = core::imagePickerFor(this);
//   std::optional<PickedImage> one = co_await picker->pickImage({.maxWidth = 1600});   // readable or none
//   QList<PickedImage> several = co_await picker->pickMultiImage(options, 5);        // readable only
#pragma once

#include "platform/async/task.h"
#include "platform/device/image_picker.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace dorv::platform::device {
class Directories;
}

namespace dorv::core {

class PhotoPicker {
 public:
  PhotoPicker(std::shared_ptr<platform::device::ImagePicker> device, QWidget* context);

  // None when the user picked nothing or the file was refused.
  platform::async::Task<std::optional<platform::device::PickedImage>> pickImage(
      platform::device::ImagePickOptions options);
  // At most `limit` files (0: no limit), the readable ones in the dialog's order.
  platform::async::Task<QList<platform::device::PickedImage>> pickMultiImage(platform::device::ImagePickOptions options,
                                                                             int limit = 0);

  // The readable files of `picked`; the names of the others are refused in one note over `context`.
  const std::shared_ptr<platform::device::ImagePicker>& device() const { return device_; }

  static QList<platform::device::PickedImage> keepReadable(QWidget* context,
                                                           const QList<platform::device::PickedImage>& picked);

 private:
  std::shared_ptr<platform::device::ImagePicker> device_;
  QPointer<QWidget> context_;
};

// The reduced copies a form's picks made in the temporary folder, for the form to remove when it
// is done with them (saved or discarded): remove() deletes those of the noted paths that lie in
// the picker's temporary folder and never a user's own file.
class PickedCopies {
 public:
  // Notes `paths`, picked over `form` (shown in its session).
  void note(QWidget* form, const QStringList& paths);
  void remove();

 private:
  std::shared_ptr<platform::device::ImagePicker> picker_;  // whose temporary folder holds the copies
  QStringList paths_;
};

}  // namespace dorv::core
