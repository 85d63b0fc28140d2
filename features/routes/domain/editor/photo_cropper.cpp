/*
 * Turns a photo's bytes into a cropped JPEG in two waits. The first measures the photo as shown;
 * the second runs decoding, cutting, shrinking and encoding in one worker job. The measured size
 * only decides how large the decode is, and the crop rectangle stays in fractions until pixels
 * exist, so it fits whatever size the decoder delivers. Sizes passed between the steps are in the
 * shown orientation; only the reader's own size and scaling use the stored one.
 */
#include "features/routes/domain/editor/photo_cropper.h"

#include "core/io/image_io.h"
#include "platform/async/errors.h"
#include "platform/async/timeout.h"
#include "platform/async/worker.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dorv::routes::editor {

namespace async = platform::async;

namespace {

int nearest(double v) { return int(std::lround(v)); }

// True for 90 and 270 degrees, mirrored or not, because Qt's 270-degree value contains the
// 90-degree bit. Those are the turns that swap width and height; a half turn or a plain mirror
// does not.
bool turnsQuarter(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

// A reader over the bytes that applies the camera's orientation.
struct Reader {
  explicit Reader(const QByteArray& bytes) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setAutoTransform(true);
  }
  // Declared before the reader so that it is destroyed after it: the reader holds a plain pointer
  // to this buffer.
  QBuffer buffer;
  QImageReader reader;
};

// One output pixel's share of the source pixels along an axis: source pixels first..first+n-1,
// each with its weight (the part of it the output pixel's box covers, over the box's length).
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// Splits `from` source pixels into `to` equal boxes. For 5 to 2 each box is 2.5 long: output 0
// takes pixels 0, 1, 2 with weights 0.4, 0.4, 0.2, and output 1 takes 2, 3, 4 with 0.2, 0.4, 0.4.
// Pixel 2 is shared, and each box's weights add up to 1 apart from rounding.
std::vector<Taps> boxTaps(int from, int to) {
  std::vector<Taps> taps(std::size_t(std::max(to, 0)));
  const double scale = double(from) / to;
  for (int i = 0; i < to; ++i) {
    const double start = i * scale, end = std::min(double(from), (i + 1) * scale);
    const int first = std::clamp(int(std::floor(start)), 0, from - 1);
    // The box's end is exclusive: an end of 2.5 includes pixel 2, while an end of exactly 2 stops
    // at pixel 1.
    const int last = std::clamp(int(std::ceil(end)) - 1, first, from - 1);
    Taps& t = taps[std::size_t(i)];
    t.first = first;
    for (int s = first; s <= last; ++s) {
      const double cover = std::min(end, s + 1.0) - std::max(start, double(s));
      t.weights.push_back(float(std::max(cover, 0.0) / (end - start)));
    }
  }
  return taps;
}

}  // namespace

QSizeF photoSizeNow(const QByteArray& bytes) {
  if (bytes.isEmpty()) throw async::StateError("empty photo");
  {
    Reader r(bytes);
    const QSize stored = r.reader.size();
    // The header gives the size before orientation, so a 4000x3000 photo with a quarter turn is
    // reported as 3000x4000. The full decode further down needs no such swap, as its image is
    // already turned.
    if (stored.isValid() && !stored.isEmpty())
      return QSizeF(turnsQuarter(r.reader.transformation()) ? stored.transposed() : stored);
  }
  Reader r(bytes);
  const QImage image = r.reader.read();
  if (image.isNull()) throw core::ImageDecodeError(r.reader.errorString().toStdString());
  return QSizeF(image.size());
}

async::Task<QSizeF> photoSize(QByteArray bytes) {
  if (bytes.isEmpty()) throw async::StateError("empty photo");
  async::Task<QSizeF> measuring = async::runOnWorker([bytes = std::move(bytes)] { return photoSizeNow(bytes); });
  async::Task<QSizeF> limited = async::withTimeout(std::move(measuring), kPhotoSizeTimeout);
  const QSizeF size = co_await limited;
  co_return size;
}

// An 8000x6000 photo gives s = 0.512 and is decoded at 4096x3072; one already within the limit, or
// with no size, comes back unchanged.
QSize cropDecodeSize(QSize photo) {
  const int longer = std::max(photo.width(), photo.height());
  const double s = longer > 0 ? std::clamp(double(kCropDecodeMaxSide) / longer, 0.0, 1.0) : 1.0;
  if (s >= 1) return photo;
  return {nearest(photo.width() * s), nearest(photo.height() * s)};
}

// Rounds the edges and takes the width as their difference: l = 0.1 and r = 0.5 of 1001 pixels
// give edges 100 and 501, so 401 pixels. The start stops at the last pixel, which leaves room for
// the minimum of one even when the rectangle is empty or reversed. `size` must be at least 1x1, or
// the clamp bounds cross.
QRect cropPixelRect(const CropRect& rect, QSize size) {
  const int w = size.width(), h = size.height();
  const int x0 = std::clamp(nearest(rect.l * w), 0, w - 1);
  const int y0 = std::clamp(nearest(rect.t * h), 0, h - 1);
  const int cw = std::clamp(nearest(rect.r * w) - x0, 1, w - x0);
  const int ch = std::clamp(nearest(rect.b * h) - y0, 1, h - y0);
  return {x0, y0, cw, ch};
}

// With maxSide 2400 a 4096x3072 crop becomes 2400x1800. A limit of zero or less means no limit,
// and the floor of 1 keeps a very thin crop from losing its short side.
QSize cropOutputSize(QSize crop, int maxSide) {
  const int longer = std::max(crop.width(), crop.height());
  if (longer <= maxSide || maxSide <= 0) return crop;
  const double s = double(maxSide) / longer;
  return {std::max(1, nearest(crop.width() * s)), std::max(1, nearest(crop.height() * s))};
}

QImage decodeForCrop(const QByteArray& bytes, QSize size) {
  Reader r(bytes);
  const QSize stored = r.reader.size();
  // Scaling happens before the turn, so the target has to be given in the stored orientation;
  // without the swap a portrait photo would come out distorted.
  const QSize storedTarget = turnsQuarter(r.reader.transformation()) ? size.transposed() : size;
  // The decoder scales while it decodes where it can (JPEG), so the full-size picture of a large
  // photo is not kept; the orientation is applied after the scaling.
  if (stored.isValid() && storedTarget != stored) {
    r.reader.setScaledSize(storedTarget);
    r.reader.setQuality(100);
  }
  QImage image = r.reader.read();
  if (image.isNull()) throw core::ImageDecodeError(r.reader.errorString().toStdString());
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull() || image.sizeInBytes() == 0) throw async::StateError("photo could not be read");
  return image;
}

QImage boxResize(const QImage& source, QSize size) {
  const QImage rgba =
      source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
  const int sw = rgba.width(), sh = rgba.height();
  const int ow = size.width(), oh = size.height();
  QImage out(size, QImage::Format_RGBA8888);
  if (out.isNull() || sw <= 0 || sh <= 0) return out;
  const std::vector<Taps> across = boxTaps(sw, ow), down = boxTaps(sh, oh);
  // One output row at a time: the source rows its box covers are summed into `row` (weighted), then
  // `row` is averaged across. Only one row of floats is held besides the two images.
  std::vector<float> row(std::size_t(sw) * 4);
  for (int y = 0; y < oh; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    const Taps& v = down[std::size_t(y)];
    for (std::size_t k = 0; k < v.weights.size(); ++k) {
      const uchar* line = rgba.constScanLine(v.first + int(k));
      const float w = v.weights[k];
      for (int i = 0; i < sw * 4; ++i) row[std::size_t(i)] += w * line[i];
    }
    uchar* target = out.scanLine(y);
    for (int x = 0; x < ow; ++x) {
      const Taps& h = across[std::size_t(x)];
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < h.weights.size(); ++k) {
        const float* px = &row[std::size_t(h.first + int(k)) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += h.weights[k] * px[c];
      }
      // Float weights may add up to slightly more than 1, so the sum is clamped before it is
      // narrowed to a byte, where 256 would wrap to 0.
      for (int c = 0; c < 4; ++c) target[x * 4 + c] = uchar(std::clamp(int(std::lround(sum[c])), 0, 255));
    }
  }
  return out;
}

QByteArray cropEncodeNow(const QImage& rgba, const CropRect& rect, int maxSide, int quality) {
  if (rgba.isNull()) throw async::StateError("photo could not be read");
  QImage block = rgba.copy(cropPixelRect(rect, rgba.size()));
  const QSize out = cropOutputSize(block.size(), maxSide);
  // An unchanged size skips the resampling, so a crop within the limit keeps its decoded pixels
  // exactly.
  if (out != block.size()) block = boxResize(block, out);
  return core::encodeJpeg(block, quality);
}

async::Task<QByteArray> cropPhotoJpeg(QByteArray bytes, CropRect rect, int maxSide, int quality) {
  // Passes a copy because the bytes are needed again for the decode; QByteArray shares its data,
  // so this does not duplicate the photo.
  async::Task<QSizeF> measuring = photoSize(bytes);
  const QSizeF shown = co_await measuring;
  const QSize decodeAt = cropDecodeSize(QSize(nearest(shown.width()), nearest(shown.height())));
  // The bytes move into the worker; the decoded pixels stay there and only the JPEG comes back.
  async::Task<QByteArray> cropping = async::runOnWorker([bytes = std::move(bytes), decodeAt, rect, maxSide, quality] {
    const QImage decoded = decodeForCrop(bytes, decodeAt);
    return cropEncodeNow(decoded, rect, maxSide, quality);
  });
  QByteArray jpeg = co_await cropping;
  co_return jpeg;
}

}  // namespace dorv::routes::editor
