/*
 * Turns the bytes of a picked photo into a bounded, upright JPEG in two worker jobs, one that
 * decodes and one that encodes, joined by a coroutine. Decoding first lets the codec scale while
 * it reads, and falls back to a full decode with a painter. Both routes meet in the same packed
 * RGBA buffer, which is all the encoder receives.
 */
#include "features/generator/data/template_photo.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/io/image_io.h"
#include "core/localization/app_strings.h"
#include "core/utils/user_facing_exception.h"
#include "l10n/app_localizations.h"
#include "platform/async/worker.h"

namespace dorv::generator {

namespace template_photo_detail {

namespace {

// The 90 degree flag is also part of the 270 degree value and of the mirrored quarter turns, so
// this one test covers each case where width and height swap.
bool turnsQuarter(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

// The main path: the header gives the size, the codec decodes straight at the prepared size.
Pixels decodeAtSize(const QByteArray& file, const QString& noPixelsText) {
  QBuffer buffer;
  buffer.setData(file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // upright, as the photo is shown
  // Read from the header before any pixels, and not yet turned by the orientation. A format that
  // can't tell its size throws below, which leads to the full decode.
  const QSize stored = reader.size();
  if (!stored.isValid()) throw core::ImageDecodeError(reader.errorString().toStdString());
  const bool turned = turnsQuarter(reader.transformation());
  const QSize shown = turned ? stored.transposed() : stored;
  // Limits apply to the upright size, but the codec wants the stored one. Stored 4000x3000 with a
  // quarter turn is shown as 3000x4000, gets the target 1536x2048, and is passed on as 2048x1536.
  const QSize target = scaledSize(shown);
  // The codec scales the stored picture; the orientation is applied after.
  if (target != shown) reader.setScaledSize(turned ? target.transposed() : target);
  const QImage image = reader.read();
  if (image.isNull()) throw core::ImageDecodeError(reader.errorString().toStdString());
  return _rgba(image, noPixelsText);
}

// The fallback: the whole picture, then scaled down.
Pixels decodeInFull(const QByteArray& file, const QString& noPixelsText) {
  QBuffer buffer;
  buffer.setData(file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) throw core::ImageDecodeError(reader.errorString().toStdString());
  const QSize target = scaledSize(image.size());
  if (target == image.size()) return _rgba(image, noPixelsText);
  QImage scaled(target, QImage::Format_RGBA8888);
  // A new QImage holds uninitialised memory, and see-through source pixels would blend with it.
  scaled.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), target), image, image.rect());
  }
  return _rgba(scaled, noPixelsText);
}

}  // namespace

QSize scaledSize(QSize shown) {
  const int longer = std::max(shown.width(), shown.height());
  if (longer <= kTemplatePhotoMaxSide) return shown;
  const double scale = double(kTemplatePhotoMaxSide) / longer;
  // 4032x3024 becomes 2048x1536. The floor of 1 matters for thin strips: 10000x2 would round to a
  // height of 0, which is no image.
  return {std::max(1, int(std::lround(shown.width() * scale))), std::max(1, int(std::lround(shown.height() * scale)))};
}

Pixels _rgba(const QImage& image, const QString& noPixelsText) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull() || rgba.sizeInBytes() == 0) throw core::UserFacingException(noPixelsText);
  Pixels out{rgba.width(), rgba.height(), {}};
  // Widened before multiplying, so the byte count isn't computed in int. Copying line by line
  // drops any padding, as _encodeJpeg assumes exactly this row length.
  const qsizetype row = qsizetype(rgba.width()) * 4;
  out.rgba.resize(row * rgba.height());
  for (int y = 0; y < rgba.height(); ++y) std::copy_n(rgba.constScanLine(y), row, out.rgba.data() + row * y);
  return out;
}

Pixels _decodeScaled(const QByteArray& file, const QString& noPixelsText) {
  try {
    return decodeAtSize(file, noPixelsText);
  } catch (const std::exception& e) {
    // Only the first attempt's error is swallowed; one from the full decode reaches the caller.
    qDebug().noquote() << "Image descriptor failed, full decode:" << e.what();
  }
  return decodeInFull(file, noPixelsText);
}

QByteArray _encodeJpeg(const Pixels& pixels, int quality) {
  // This image borrows the buffer without copying it, so the pixels must stay alive until encoding
  // ends. A width or height of 0 makes it null.
  const QImage image(reinterpret_cast<const uchar*>(pixels.rgba.constData()), pixels.width, pixels.height,
                     qsizetype(pixels.width) * 4, QImage::Format_RGBA8888);
  if (image.isNull()) throw core::ImageDecodeError("no pixels to encode");
  return core::encodeJpeg(image, quality);
}

}  // namespace template_photo_detail

platform::async::Task<TemplatePhoto> prepareTemplatePhoto(QByteArray file) {
  using namespace template_photo_detail;
  TemplatePhoto photo;
  // Only the picked bytes carry the camera facts: the JPEG made below has no metadata.
  photo.exif = readExif(file);
  // The catalogue is read here, on the UI thread; the workers only get its text.
  const QString noPixelsText = core::AppStrings::current().genPhotoLoadFailed();
  // The move empties the parameter, so the camera facts have to be read before it.
  platform::async::Task<Pixels> decoding = platform::async::runOnWorker(
      [file = std::move(file), noPixelsText] { return _decodeScaled(file, noPixelsText); });
  Pixels pixels = co_await decoding;
  photo.width = pixels.width;
  photo.height = pixels.height;
  // The size is copied out above because the pixels now move into the job.
  platform::async::Task<QByteArray> encoding =
      platform::async::runOnWorker([pixels = std::move(pixels)] { return _encodeJpeg(pixels, kTemplatePhotoQuality); });
  photo.bytes = co_await encoding;
  co_return photo;
}

}  // namespace dorv::generator
