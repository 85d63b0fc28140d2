// Measuring a route photo and producing its cropped JPEG. Every decode, resize and encode runs on
// a worker thread (runOnWorker) and reaches the UI thread as a value; the worker gets its own copy
// of the bytes or pixels and shares nothing with the UI thread while it runs.
//
// Photos are taken as they are shown: a camera's orientation (EXIF) is applied, so a rectangle
// drawn on the shown photo crops what the user saw.
//
//   const QByteArray jpeg = co_await cropPhotoJpeg(bytes, rect);               // routes, boulders
//   const QByteArray small = co_await cropPhotoJpeg(bytes, rect, 2048, 82);     // wall templates
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "platform/async/task.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <chrono>

namespace dorv::routes::editor {

// A photo is never decoded larger than this on its longer side.
inline constexpr int kCropDecodeMaxSide = 4096;
inline constexpr int kCropMaxSide = 2400;
inline constexpr int kCropJpegQuality = 88;
inline constexpr std::chrono::milliseconds kPhotoSizeTimeout{20000};

// The photo's pixel size as shown: read from its header, a full decode only when the header does
// not tell. Fails with StateError "empty photo" on empty bytes, with TimeoutError after 20 s on
// the default scheduler, and with ImageDecodeError when neither gives a size.
platform::async::Task<QSizeF> photoSize(QByteArray bytes);
// The same, on the calling thread (the worker's half of photoSize).
QSizeF photoSizeNow(const QByteArray& bytes);

// The photo cropped to `rect` (fractions of the shown photo), at most `maxSide` pixels on its
// longer side, as JPEG of `quality`. Fails as photoSize does, with StateError "photo could not be
// read" when the decoder gives no pixels, and passes decoder and encoder errors on unchanged.
platform::async::Task<QByteArray> cropPhotoJpeg(QByteArray bytes, CropRect rect, int maxSide = kCropMaxSide,
                                                int quality = kCropJpegQuality);

// The steps of cropPhotoJpeg, exposed for tests and benchmarks. nearest() rounds halves away
// from zero.
//
// The size the photo is decoded at: scaled down to kCropDecodeMaxSide on its longer side, never up.
QSize cropDecodeSize(QSize photo);
// The pixels of `rect` in an image of `size`: at least one pixel, never outside the image.
QRect cropPixelRect(const CropRect& rect, QSize size);
// The size a crop is written at: scaled down to `maxSide` on its longer side, never up.
QSize cropOutputSize(QSize crop, int maxSide);
// The image decoded at `size` (as shown, in RGBA 8888); throws ImageDecodeError when it cannot
// be read and StateError "photo could not be read" when no pixels come back.
QImage decodeForCrop(const QByteArray& bytes, QSize size);
// Each output pixel the average of the source pixels its box covers (weighted by how much of each
// it covers), for RGBA 8888 images shrunk on both axes.
QImage boxResize(const QImage& rgba, QSize size);
// Crops decoded pixels, shrinks them to `maxSide` and encodes the JPEG (the worker's half).
QByteArray cropEncodeNow(const QImage& rgba, const CropRect& rect, int maxSide, int quality);

}  // namespace dorv::routes::editor
