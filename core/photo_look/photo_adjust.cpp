/*
 * Changes raw pixels in two independent ways. One pass over RGBA bytes sharpens inner pixels from
 * the untouched input and sends each colour result through a 256-entry tone table. The other mixes
 * the channels of a QImage in place to change its saturation. Neutral settings skip the pixel work
 * in both.
 */
#include "core/photo_look/photo_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dorv::core {

// Gamma bends the midtones first, then the weighted shadow term is added; 0 and 255 stay in place,
// as the weight is 0 there. With brightness 1, gamma is 1/1.9 and 128 becomes 177. With shadows 1
// alone, 51 gives y = 0.2, w = 0.64 and lifted = 0.52, so 133.
std::optional<ToneCurve> buildToneCurve(double shadows, double brightness) {
  if (shadows == 0 && brightness == 0) return std::nullopt;
  const double gamma = brightness >= 0 ? 1 / (1 + 0.9 * brightness) : 1 + 0.9 * (-brightness);
  ToneCurve curve{};
  for (int i = 0; i < 256; ++i) {
    const double y = std::pow(i / 255.0, gamma);
    const double w = shadows >= 0 ? (1 - y) * (1 - y) * std::min(5 * y, 1.0) : 4 * y * (1 - y);
    const double lifted = std::clamp(y + 0.5 * shadows * w, 0.0, 1.0);
    curve[i] = static_cast<std::uint8_t>(std::lround(255 * lifted));
  }
  return curve;
}

int sharpenWeight(double amount) { return static_cast<int>(std::lround(256 * 0.8 * std::max(amount, 0.0))); }

QByteArray adjustPixels(const QByteArray& rgba, int width, int height, double sharpenAmount, double shadows,
                        double brightness) {
  QByteArray out = rgba;
  // A buffer too short for the stated size comes back unchanged, which keeps the neighbour reads
  // below in range.
  if (width <= 0 || height <= 0 || rgba.size() < qsizetype(width) * height * 4) return out;
  const std::optional<ToneCurve> curve = buildToneCurve(shadows, brightness);
  const int k = sharpenWeight(sharpenAmount);
  if (!curve && k == 0) return out;
  // Without a curve the table is the identity, so every byte goes through one lookup.
  ToneCurve table{};
  for (int i = 0; i < 256; ++i) table[i] = curve ? (*curve)[i] : static_cast<std::uint8_t>(i);
  const auto* in = reinterpret_cast<const std::uint8_t*>(rgba.constData());
  // data() detaches out from rgba, so in still shows the original bytes and no sharpened pixel
  // feeds into its neighbours.
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  const qsizetype stride = qsizetype(width) * 4;
  auto toneOnly = [&](qsizetype at) {
    dst[at] = table[in[at]];
    dst[at + 1] = table[in[at + 1]];
    dst[at + 2] = table[in[at + 2]];
  };
  for (int y = 0; y < height; ++y) {
    const qsizetype rowStart = y * stride;
    if (k == 0 || y == 0 || y == height - 1 || width < 3) {
      for (int x = 0; x < width; ++x) toneOnly(rowStart + qsizetype(x) * 4);
      continue;
    }
    // Edge columns keep their bytes (tone curve only); inner pixels are sharpened.
    toneOnly(rowStart);
    toneOnly(rowStart + stride - 4);
    for (qsizetype at = rowStart + 4, end = rowStart + stride - 4; at < end; at += 4) {
      for (int c = 0; c < 3; ++c) {
        const qsizetype i = at + c;
        const int t = in[i];
        const int n = in[i - stride] + in[i + stride] + in[i - 4] + in[i + 4];
        // With k = 61, t = 100 and four neighbours of 90, v = 61 * 40 = 2440, the step is 10 and
        // the table is read at 110. A flat area gives 0.
        const int v = k * (4 * t - n);
        // Divided by 256, rounded to the nearest integer with halves away from zero.
        const int step = (std::abs(v) + 128) >> 8;
        dst[i] = table[std::clamp(t + (v < 0 ? -step : step), 0, 255)];
      }
    }
  }
  return out;
}

}  // namespace dorv::core

#include <QImage>

#include <atomic>

namespace dorv::core {

namespace {
// Atomic because SharpImage runs the matrix on a worker.
std::atomic<int> passes{0};
}  // namespace

int saturationMatrixPasses() { return passes.load(); }

void applySaturationMatrix(QImage& image, double s) {
  if (s == 1) return;
  ++passes;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32 &&
      image.format() != QImage::Format_RGB32)
    image = image.convertToFormat(QImage::Format_ARGB32);
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  // The weights sum to 1 - s, so greys keep their value. With s = 2, an opaque (200, 100, 100) has
  // grey = -121.26 and becomes (255, 79, 79).
  const double lr = 0.2126 * (1 - s), lg = 0.7152 * (1 - s), lb = 0.0722 * (1 - s);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const double r = qRed(p), g = qGreen(p), b = qBlue(p);
      const double grey = lr * r + lg * g + lb * b;
      // On premultiplied pixels the matrix (no offsets) gives the premultiplied result directly.
      const int a = qAlpha(p);
      // A premultiplied colour may not exceed its alpha.
      const int limit = premultiplied ? a : 255;
      auto channel = [limit](double v) { return std::clamp(int(std::lround(v)), 0, limit); };
      line[x] = qRgba(channel(grey + s * r), channel(grey + s * g), channel(grey + s * b), a);
    }
  }
}

}  // namespace dorv::core
