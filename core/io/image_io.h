// Pictures and files between the device, the file storage and the user's folders: content types
// of image bytes, photos downscaled to JPEG before upload, private temporary files, export files
// and saved PNG images.
#pragma once

#include "platform/async/task.h"
#include "platform/storage/storage_types.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace dorv::platform::device {
class Directories;
}
namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

// One year: stored images never change under their path.
inline const QString kImageCacheControl = QStringLiteral("public, max-age=31536000, immutable");
inline constexpr int kUploadMaxSide = 1600;
inline constexpr int kUploadJpegQuality = 85;

// Bytes that no image codec can read.
class ImageDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "image/png", "image/gif" or "image/webp" by the leading bytes, else "image/jpeg".
QString imageTypeOf(const QByteArray& bytes);
// The one-year cache control and the content type of the bytes.
platform::storage::SettableMetadata imageMetadata(const QByteArray& bytes);

// The size a photo is uploaded at: its longer side at most 1600 pixels, never enlarged.
QSize uploadSizeFor(QSize original);
// Decodes the bytes (first frame), scales them to uploadSizeFor with smooth filtering and encodes
// a JPEG of quality 85. Throws ImageDecodeError for bytes that are not an image, and before any
// decoding for empty bytes and a JPEG or PNG cut before its end. Safe on any
// thread; the photo upload runs it on a worker.
QByteArray downscaleToJpegNow(const QByteArray& bytes);
// `image` as a JPEG of `quality`; transparent parts become white (JPEG has no alpha). Throws
// ImageDecodeError when it cannot be encoded. Safe on any thread.
QByteArray encodeJpeg(const QImage& image, int quality);
// downscaleToJpegNow on a worker thread.
platform::async::Task<QByteArray> downscaleToJpeg(QByteArray bytes);

// Writes the bytes, flushed to disk, to a new file of the temporary folder that only this user
// can read, under a name no other program can predict ("photo_XXXXXX.jpg"); returns its path.
QString fileFromBytes(const QByteArray& bytes, const platform::device::Directories& directories);
// Reads and decodes a local file on the image decode pool, for showing picked photos before they
// are uploaded; a `decodeWidth` above 0 decodes a wider picture scaled down to that width. Throws
// ImageDecodeError when it cannot be read as an image (platform::device::readPhotoFile).
platform::async::Task<QImage> fileImage(QString path, int decodeWidth = 0);
// A local picture's size (its orientation applied) from the file's header, on the image decode
// pool, without decoding it; empty when the file is no readable picture.
platform::async::Task<QSize> fileImageSize(QString path);

// The note that refuses picked files which are no readable photo, naming them: "photoUnreadableNamed"
// for one, "photosUnreadableNamed" for several; empty for none.
QString unreadablePhotosText(const l10n::AppLocalizations& l10n, const QStringList& names);

// Saves an export file into "exports" of the external storage folder when the platform has one
// (falling back on failure), else of the documents folder; creates the folder when needed and
// returns the written file's path. `fileName` must be a plain file name (no folders).
platform::async::Task<QString> saveExportBytes(QByteArray bytes, QString fileName,
                                               const platform::device::Directories& directories);
// Saves "<baseName>.png" into the downloads folder (the documents folder when there is none) and
// returns the catalogue's "saved" message with the full path.
QString savePngImage(const QByteArray& pngBytes, const QString& baseName,
                     const platform::device::Directories& directories);

}  // namespace dorv::core
