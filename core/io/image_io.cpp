#include "core/io/image_io.h"

#include "core/localization/app_localizations_x.h"
#include "l10n/app_localizations.h"
#include "platform/async/worker.h"
#include "platform/device/device_errors.h"
#include "platform/device/directories.h"
#include "platform/device/image_check.h"
#include "platform/device/image_picker.h"
#include "platform/device/network_image_loader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cmath>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace dorv::core {

namespace async = platform::async;

namespace {

bool startsWith(const QByteArray& bytes, int offset, std::initializer_list<unsigned char> signature) {
  if (offset + static_cast<qsizetype>(signature.size()) > bytes.size()) return false;
  int i = offset;
  for (unsigned char b : signature) {
    if (static_cast<unsigned char>(bytes[i++]) != b) return false;
  }
  return true;
}

// Data reaches the disk before the path is handed on (a crash right after must not leave an
// empty photo behind).
void flushToDisk(QFile& file) {
  file.flush();
#ifndef _WIN32
  ::fsync(file.handle());
#endif
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
  if (file.write(bytes) != bytes.size())
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
  flushToDisk(file);
}

// A file name as given, refused when it would name another folder.
QString plainFileName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
      trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
    throw std::invalid_argument(("not a plain file name: " + name).toStdString());
  return trimmed;
}

QString writeInto(const QString& folder, const QString& fileName, const QByteArray& bytes) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(("cannot create " + folder).toStdString());
  const QString path = folder + QLatin1Char('/') + fileName;
  writeFile(path, bytes);
  return path;
}

}  // namespace

QString imageTypeOf(const QByteArray& bytes) {
  if (startsWith(bytes, 0, {137, 80, 78, 71})) return QStringLiteral("image/png");
  if (startsWith(bytes, 0, {71, 73, 70, 56})) return QStringLiteral("image/gif");
  if (startsWith(bytes, 0, {82, 73, 70, 70}) && startsWith(bytes, 8, {87, 69, 66, 80}))
    return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

platform::storage::SettableMetadata imageMetadata(const QByteArray& bytes) {
  platform::storage::SettableMetadata metadata;
  metadata.contentType = imageTypeOf(bytes);
  metadata.cacheControl = kImageCacheControl;
  return metadata;
}

QSize uploadSizeFor(QSize original) {
  const int longer = std::max(original.width(), original.height());
  if (longer <= 0) return original;
  const double scale = double(kUploadMaxSide) / longer;
  if (scale >= 1) return original;
  return {std::max(1, int(std::lround(original.width() * scale))),
          std::max(1, int(std::lround(original.height() * scale)))};
}

QByteArray downscaleToJpegNow(const QByteArray& bytes) {
  // A cut JPEG or PNG would decode to a grey picture without an error and be stored as one.
  if (!platform::device::imageBytesLookComplete(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                std::size_t(bytes.size())))
    throw ImageDecodeError("the image data is empty or cut short");
  QBuffer input;
  input.setData(bytes);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input);
  // The JPEG written below carries no metadata, so the camera's orientation is applied to the
  // pixels here; the upload then looks as the photo did on the device.
  reader.setAutoTransform(true);
  const QSize original = reader.size();
  if (original.isValid() && uploadSizeFor(original) != original) {
    // Decoders that can scale while decoding (JPEG) never build the full-size picture; a high
    // reader quality asks for smooth filtering in that step.
    reader.setScaledSize(uploadSizeFor(original));
    reader.setQuality(100);
  }
  QImage image = reader.read();
  if (image.isNull()) throw ImageDecodeError(reader.errorString().toStdString());
  // Readers that cannot scale while decoding give the full picture (turned by its orientation).
  const QSize want = uploadSizeFor(image.size());
  if (image.size() != want) image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return encodeJpeg(image, kUploadJpegQuality);
}

QByteArray encodeJpeg(const QImage& image, int quality) {
  QImage flat = image;
  // JPEG has no alpha: transparent parts become white rather than black.
  if (image.hasAlphaChannel()) {
    flat = QImage(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  QByteArray out;
  QBuffer output(&out);
  output.open(QIODevice::WriteOnly);
  QImageWriter writer(&output, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(flat)) throw ImageDecodeError(writer.errorString().toStdString());
  return out;
}

async::Task<QByteArray> downscaleToJpeg(QByteArray bytes) {
  auto work = [bytes = std::move(bytes)] { return downscaleToJpegNow(bytes); };
  async::Task<QByteArray> encoding = async::runOnWorker(std::move(work));
  QByteArray jpeg = co_await encoding;
  co_return jpeg;
}

QString fileFromBytes(const QByteArray& bytes, const platform::device::Directories& directories) {
  const QString folder = directories.temporary();
  QDir().mkpath(folder);
  // QTemporaryFile makes the name from a secure random source, creates the file exclusively and
  // with owner-only permissions, so no other user can read the photo or plant a file there first.
  QTemporaryFile file(folder + QStringLiteral("/photo_XXXXXX.jpg"));
  file.setAutoRemove(false);
  if (!file.open()) throw std::runtime_error(("cannot create a temporary file: " + file.errorString()).toStdString());
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.remove();
    throw std::runtime_error(("cannot write a temporary file: " + error).toStdString());
  }
  flushToDisk(file);
  return QFileInfo(file.fileName()).absoluteFilePath();
}

async::Task<QImage> fileImage(QString path, int decodeWidth) {
  auto work = [path = std::move(path), decodeWidth] {
    QImage image = platform::device::readPhotoFile(path, std::max(0, decodeWidth));
    if (image.isNull()) throw ImageDecodeError(("not a readable picture: " + path).toStdString());
    return image;
  };
  // Decodes stay off Qt's global pool, which the raster engine paints with.
  async::Task<QImage> decoding =
      async::runOnWorker(&platform::device::NetworkImageLoader::decodePool(), std::move(work));
  QImage image = co_await decoding;
  co_return image;
}

async::Task<QSize> fileImageSize(QString path) {
  auto work = [path = std::move(path)] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QSize();
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return QSize();
    QSize size = reader.size();
    if (!size.isValid()) return QSize();
    // The orientation turns the picture a quarter for transforms that swap width and height.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    return size;
  };
  async::Task<QSize> reading = async::runOnWorker(&platform::device::NetworkImageLoader::decodePool(), std::move(work));
  QSize size = co_await reading;
  co_return size;
}

QString unreadablePhotosText(const l10n::AppLocalizations& l10n, const QStringList& names) {
  if (names.isEmpty()) return {};
  if (names.size() == 1) return l10n.photoUnreadableNamed(names.first());
  return l10n.photosUnreadableNamed(names.join(QStringLiteral(", ")));
}

async::Task<QString> saveExportBytes(QByteArray bytes, QString fileName,
                                     const platform::device::Directories& directories) {
  const QString name = plainFileName(fileName);
  QString external;
  try {
    external = directories.externalStorage();
  } catch (...) {
    // No external storage on this platform: the documents folder is the target.
  }
  if (!external.isEmpty()) {
    try {
      co_return writeInto(external + QStringLiteral("/exports"), name, bytes);
    } catch (...) {
    }
  }
  co_return writeInto(directories.documents() + QStringLiteral("/exports"), name, bytes);
}

QString savePngImage(const QByteArray& pngBytes, const QString& baseName,
                     const platform::device::Directories& directories) {
  QString folder = directories.downloads();
  if (folder.isEmpty()) folder = directories.documents();
  QDir().mkpath(folder);
  const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + plainFileName(baseName) + ".png");
  writeFile(path, pngBytes);
  return l10nOf(nullptr).routePostSavedFile(path);
}

}  // namespace dorv::core
