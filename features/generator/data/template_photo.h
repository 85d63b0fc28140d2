// A picked photo made into a template photo: a JPEG of quality 82 without metadata, at most 2048
// pixels on its longer side and upright as the photo is shown, with its pixel size and the camera
// facts of the picked file (read before anything re-encodes it). Decoding and encoding run on
// workers; nothing is cached or stored.
//
//   const TemplatePhoto photo = co_await prepareTemplatePhoto(picked);
//   const QString url = co_await repository.uploadPhoto(wallId, photo.bytes);
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

#include "features/generator/domain/exif_reader.h"
#include "platform/async/task.h"

class QImage;

namespace dorv::generator {

inline constexpr int kTemplatePhotoMaxSide = 2048;
inline constexpr int kTemplatePhotoQuality = 82;

struct TemplatePhoto {
  QByteArray bytes;  // the JPEG
  int width = 0;
  int height = 0;
  std::optional<ExifInfo> exif;
};

// Fails with the codec's error when the bytes are no image it can decode, and with a
// core::UserFacingException when the decoded picture gives no pixels.
platform::async::Task<TemplatePhoto> prepareTemplatePhoto(QByteArray file);

namespace template_photo_detail {

// Raw RGBA pixels, 4 bytes a pixel, rows top to bottom without gaps.
struct Pixels {
  int width = 0;
  int height = 0;
  QByteArray rgba;
};

// The size a photo of `shown` size is prepared at: its longer side at most 2048 pixels, each side
// rounded halves away from zero, never enlarged.
QSize scaledSize(QSize shown);
// Decodes at the prepared size (the codec scales while it decodes); when that fails, decodes in
// full and scales with a smooth filter. Throws the codec's error when neither gives a picture.
// `noPixelsText` is the message of a picture that gives no pixels.
Pixels _decodeScaled(const QByteArray& file, const QString& noPixelsText);
// The picture's pixels; a core::UserFacingException of `noPixelsText` when it gives none.
Pixels _rgba(const QImage& image, const QString& noPixelsText);
// A JPEG of the pixels at `quality`, without metadata: the worker's half.
QByteArray _encodeJpeg(const Pixels& pixels, int quality);

}  // namespace template_photo_detail

}  // namespace dorv::generator
