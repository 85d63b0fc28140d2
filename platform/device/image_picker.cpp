/*
 * Paths come from choose(), which each picker supplies, and go through process(), which applies
 * the options on a worker and returns the pictures in the order picked. Every file is decoded once
 * to learn whether it is readable, but a new JPEG is written to the temporary folder only when the
 * options call for a smaller size or lower quality. The dialog's title and cancel label are
 * statics shared by the whole process, read when a dialog is built and again when the language
 * changes while it is open.
 */
#include "platform/device/image_picker.h"

#include "platform/async/worker.h"
#include "platform/async/completer.h"
#include "platform/device/directories.h"
#include "platform/device/image_check.h"

#include <QBuffer>
#include <QFile>

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QStandardPaths>
#include <QUuid>

#include <cmath>

namespace dorv::platform::device {

// A null image stands for every failure, whether the bytes are cut or the decoder rejects them. A
// picture is never enlarged, and a maxWidth of 0 or less sets no limit.
QImage readPhotoBytes(const QByteArray& bytes, int maxWidth) {
  if (!imageBytesLookComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())))
    return {};
  // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
  // reader.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // camera photos carry their orientation in EXIF
  const QSize size = reader.size();
  // The scaled size is the stored picture's, before its orientation turns it: for a picture turned
  // a quarter, the width shown is its stored height.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  // A picture stored as 4000x3000 and turned a quarter is shown 3000 wide. With maxWidth 1500 the
  // scaled size is 2000x1500 as stored, and read() turns that into 1500x2000.
  const int shownWidth = turned ? size.height() : size.width();
  if (size.isValid() && maxWidth > 0 && shownWidth > maxWidth) {
    // The product is taken in 64 bits because two large sides can overflow an int. The lower bound
    // keeps a thin picture alive: height 3 of a 10000 wide one, at maxWidth 100, would come out as
    // 0.
    const auto across = [&](int side) { return std::max(1, int(qint64(side) * maxWidth / shownWidth)); };
    reader.setScaledSize(turned ? QSize(across(size.width()), maxWidth) : QSize(maxWidth, across(size.height())));
  }
  return reader.read();
}

QImage readPhotoFile(const QString& path, int maxWidth) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return readPhotoBytes(file.readAll(), maxWidth);
}

// Gives the original path when nothing has to change, a new JPEG when something does, and the
// original path with a false flag when the file cannot be decoded.
PickedImage applyPickOptions(const QString& path, const ImagePickOptions& options, const QString& temporaryFolder) {
  const PickedImage original{path, QFileInfo(path).fileName()};
  // Decoded before the options are looked at, so an unreadable file is flagged even when no option
  // is set.
  QImage image = readPhotoFile(path);
  if (image.isNull()) return {path, original.name, false};
  if (!options.maxWidth && !options.maxHeight && !options.imageQuality) return original;

  // The stricter limit wins. For 4000x3000 with maxWidth 2000 and maxHeight 1000 the scale goes to
  // 0.5, then to a third, which gives 1333x1000.
  double scale = 1.0;
  if (options.maxWidth && *options.maxWidth > 0 && image.width() > *options.maxWidth)
    scale = std::min(scale, double(*options.maxWidth) / image.width());
  if (options.maxHeight && *options.maxHeight > 0 && image.height() > *options.maxHeight)
    scale = std::min(scale, double(*options.maxHeight) / image.height());
  const int quality = std::clamp(options.imageQuality.value_or(100), 0, 100);
  // Skips a needless re-encoding, which would lose quality: limits the picture already meets and a
  // quality of 100 leave the file as it is.
  if (scale >= 1.0 && quality == 100) return original;

  if (scale < 1.0) {
    const QSize size(std::max(1, int(std::lround(image.width() * scale))),
                     std::max(1, int(std::lround(image.height() * scale))));
    // The size already carries the proportions. Keeping the aspect ratio here could shrink a
    // rounded side once more.
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (image.hasAlphaChannel()) {
    // JPEG has no transparency: put the picture on white rather than black.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill must come before the drawing.
    flat.fill(Qt::white);
    // The temporary painter ends with this statement, so flat is no longer being painted on when
    // it is assigned below.
    QPainter(&flat).drawImage(0, 0, image);
    image = flat;
  }
  // Only the last suffix is dropped: "trip.day1.png" is shown as "trip.day1.jpg". The file on disk
  // gets a unique name instead, so pictures with equal names do not overwrite each other.
  const QString base = QFileInfo(path).completeBaseName();
  const QString target = temporaryFolder + QStringLiteral("/picked_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
  QImageWriter writer(target, "jpeg");
  writer.setQuality(quality);
  // When the file cannot be written the caller gets the original at its own size and quality, so
  // the options are not guaranteed to hold.
  if (!writer.write(image)) return original;
  return {target, base + QStringLiteral(".jpg")};
}

async::Task<std::optional<PickedImage>> ImagePicker::pickImage(ImagePickOptions options) {
  auto choosing = choose(false);
  const QStringList paths = co_await std::move(choosing);
  if (paths.isEmpty()) co_return std::nullopt;
  auto processing = process({paths.first()}, options);
  const QList<PickedImage> picked = co_await std::move(processing);
  co_return picked.value(0);
}

async::Task<QList<PickedImage>> ImagePicker::pickMultiImage(ImagePickOptions options, int limit) {
  auto choosing = choose(true);
  QStringList paths = co_await std::move(choosing);
  // Cut before processing, so surplus files are never decoded: five picked with a limit of 3
  // leaves the first three. A limit of 0 or less means no limit.
  if (limit > 0 && paths.size() > limit) paths = paths.mid(0, limit);
  if (paths.isEmpty()) co_return {};
  auto processing = process(paths, options);
  co_return co_await std::move(processing);
}

async::Task<QList<PickedImage>> ImagePicker::process(QStringList paths, ImagePickOptions options) {
  // The folder is asked for here, before the work is handed over, and the lambda holds copies
  // only, so the worker never touches the picker itself.
  auto work = [paths, options, folder = directories_->temporary()] {
    QList<PickedImage> result;
    for (const QString& p : paths) result.append(applyPickOptions(p, options, folder));
    return result;
  };
  auto running = async::runOnWorker(std::move(work));
  co_return co_await std::move(running);
}

namespace {
QString& storedDialogTitle() {
  static QString title;
  return title;
}

QString& storedCancelLabel() {
  static QString label;
  return label;
}

// The stored texts on the dialog: the title, the toolkit's own open label and the cancel label
// when the application gave one.
void labelDialog(QFileDialog* dialog) {
  dialog->setWindowTitle(storedDialogTitle());
  dialog->setLabelText(QFileDialog::Accept, QCoreApplication::translate("QFileDialog", "&Open"));
  if (!storedCancelLabel().isEmpty()) dialog->setLabelText(QFileDialog::Reject, storedCancelLabel());
}

// An open dialog takes the title, the cancel label and the dates and numbers of the language
// chosen while it is open; the toolkit's own texts in it switch by themselves.
class DialogTitleFollower final : public QObject {
 public:
  // As a child of the dialog the follower is deleted with it, so nobody has to keep a pointer to
  // it.
  explicit DialogTitleFollower(QFileDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LanguageChange && watched == parent()) {
      auto* dialog = static_cast<QFileDialog*>(watched);
      dialog->setLocale(QLocale());
      // After the change has reached the dialog's children: its button box puts its standard
      // labels back then, and in some languages the toolkit has no translation of those.
      QMetaObject::invokeMethod(
          dialog, [dialog] { labelDialog(dialog); }, Qt::QueuedConnection);
    }
    // The event must travel on, or the dialog would not switch its own texts.
    return false;
  }
};
}  // namespace

// A dialog that is already open shows the new title only after its next language change.
void FileDialogImagePicker::setDialogTitle(QString title) { storedDialogTitle() = std::move(title); }
QString FileDialogImagePicker::dialogTitle() { return storedDialogTitle(); }
void FileDialogImagePicker::setCancelLabel(QString label) { storedCancelLabel() = std::move(label); }
QString FileDialogImagePicker::cancelLabel() { return storedCancelLabel(); }
QString FileDialogImagePicker::imageFilter() { return QStringLiteral("*.jpg *.jpeg *.png *.webp *.gif *.bmp"); }

async::Task<QStringList> FileDialogImagePicker::choose(bool multiple) {
  auto* dialog = new QFileDialog(parent_, dialogTitle(),
                                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), imageFilter());
  dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // Nothing here deletes the dialog: it goes when it is closed, or earlier with its parent.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  labelDialog(dialog);
  new DialogTitleFollower(dialog);
  // The first completion counts. The chosen files must therefore arrive before finished(), whose
  // empty list is then ignored.
  async::Completer<QStringList> chosen;
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                   [chosen](const QStringList& files) { chosen.tryComplete(files); });
  // Cancelled, closed or destroyed with its parent: nothing picked.
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen] { chosen.tryComplete(QStringList()); });
  QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.tryComplete(QStringList()); });
  // Returns at once, unlike exec(), which would run a nested event loop. The task waits on the
  // completer instead.
  dialog->open();
  auto waiting = chosen.future();
  co_return co_await std::move(waiting);
}

async::Task<QStringList> FakeImagePicker::choose(bool multiple) {
  requests.append(multiple);
  if (failure) {
    const std::exception_ptr e = *failure;
    // A failure serves one call only. It is cleared before the throw, and the queued selections
    // stay for the calls after it.
    failure.reset();
    std::rethrow_exception(e);
  }
  if (selections.isEmpty()) co_return QStringList();
  co_return selections.takeFirst();
}

}  // namespace dorv::platform::device
