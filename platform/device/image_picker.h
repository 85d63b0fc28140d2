// Picking photos: a file dialog on the desktop, then each picture read whole (a file that is empty,
// cut or no picture comes back marked unreadable, for the caller to refuse by its name) and reduced to the caller's
// maximum size and JPEG quality on a worker thread (a copy in the temporary folder; the user's file is never changed).
//
//   auto picked = co_await picker.pickImage({.maxWidth = 1800, .maxHeight = 1800, .imageQuality = 78});
//   auto several = co_await picker.pickMultiImage({...}, 5);   // at most 5, in the dialog's order
#pragma once

#include "platform/async/task.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include <QWidget>

namespace dorv::platform::device {

class Directories;

struct ImagePickOptions {
  std::optional<int> maxWidth;
  std::optional<int> maxHeight;
  std::optional<int> imageQuality;  // 0..100 (JPEG); none keeps full quality
};

struct PickedImage {
  QString path;
  QString name;          // the file name shown to the user
  bool readable = true;  // false: the file is empty, cut or not a picture; `path` is the user's file
  bool operator==(const PickedImage&) const = default;
};

// The picture in the bytes (first frame, turned by its orientation), or a null image when they are
// empty, a cut JPEG or PNG (imageBytesLookComplete) or do not decode. The format is read from the
// bytes, so a PNG named ".jpg" is a picture. A `maxWidth` above 0 decodes a wider picture scaled
// down to that width. Safe on any thread.
QImage readPhotoBytes(const QByteArray& bytes, int maxWidth = 0);
// readPhotoBytes of the file's content; a null image when it cannot be opened.
QImage readPhotoFile(const QString& path, int maxWidth = 0);

// Reads one picked file and reduces it as the options ask; returns the file to use: the original
// when the options ask for nothing or when it already fits at full quality, else a JPEG in
// `temporaryFolder`; the original marked unreadable when readPhotoFile finds no picture in it.
// Safe on any thread.
PickedImage applyPickOptions(const QString& path, const ImagePickOptions& options, const QString& temporaryFolder);

class ImagePicker {
 public:
  explicit ImagePicker(Directories& directories) : directories_(&directories) {}
  virtual ~ImagePicker() = default;

  // None when the user picked nothing.
  async::Task<std::optional<PickedImage>> pickImage(ImagePickOptions options);
  // At most `limit` images (0: no limit), the first ones in the order the dialog gives.
  async::Task<QList<PickedImage>> pickMultiImage(ImagePickOptions options, int limit = 0);
  // The folders whose temporary one holds the reduced copies.
  const Directories& directories() const { return *directories_; }

 protected:
  // The paths the user chose; empty when cancelled.
  virtual async::Task<QStringList> choose(bool multiple) = 0;

 private:
  async::Task<QList<PickedImage>> process(QStringList paths, ImagePickOptions options);
  Directories* directories_;
};

// QFileDialog, opened window-modal over `parent` without blocking the event loop.
class FileDialogImagePicker final : public ImagePicker {
 public:
  explicit FileDialogImagePicker(Directories& directories, QWidget* parent = nullptr)
      : ImagePicker(directories), parent_(parent) {}

  // The dialog's title in the language in use (the application sets it with its language); the
  // file type filter lists the patterns alone, so that no word in another language shows.
  static void setDialogTitle(QString title);
  static QString dialogTitle();
  static QString imageFilter();
  // The dialog's cancel button in the language in use: the toolkit's own translations lack it in
  // some languages. Set with the title; an open dialog takes both when the language changes.
  static void setCancelLabel(QString label);
  static QString cancelLabel();

 protected:
  async::Task<QStringList> choose(bool multiple) override;

 private:
  QPointer<QWidget> parent_;
};

// Answers with the selections the test queues (an empty one: cancelled), records the requests.
class FakeImagePicker final : public ImagePicker {
 public:
  using ImagePicker::ImagePicker;
  QList<QStringList> selections;
  QList<bool> requests;                       // multiple or not, per call
  std::optional<std::exception_ptr> failure;  // raised by the next choice

 protected:
  async::Task<QStringList> choose(bool multiple) override;
};

}  // namespace dorv::platform::device
