#include "core/photo_look/photo_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dorv::core {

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
  if (width <= 0 || height <= 0 || rgba.size() < qsizetype(width) * height * 4) return out;
  const std::optional<ToneCurve> curve = buildToneCurve(shadows, brightness);
  const int k = sharpenWeight(sharpenAmount);
  const auto* in = reinterpret_cast<const std::uint8_t*>(rgba.constData());
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  const qsizetype stride = qsizetype(width) * 4;
  for (int y = 0; y < height; ++y) {
    const bool edgeRow = y == 0 || y == height - 1;
    const std::uint8_t* row = in + y * stride;
    std::uint8_t* outRow = dst + y * stride;
    for (int x = 0; x < width; ++x) {
      const bool sharpen = k != 0 && !edgeRow && x != 0 && x != width - 1;
      for (int c = 0; c < 3; ++c) {
        const qsizetype at = qsizetype(x) * 4 + c;
        int u = row[at];
        if (sharpen) {
          const int n = row[at - stride] + row[at + stride] + row[at - 4] + row[at + 4];
          const int v = k * (4 * u - n);
          // Divided by 256, rounded to the nearest integer with halves away from zero.
          const int step = (std::abs(v) + 128) / 256;
          u = std::clamp(u + (v < 0 ? -step : step), 0, 255);
        }
        outRow[at] = curve ? (*curve)[u] : static_cast<std::uint8_t>(u);
      }
    }
  }
  return out;
}

}  // namespace dorv::core

#include <QImage>

namespace dorv::core {

void applySaturationMatrix(QImage& image, double s) {
  if (s == 1) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32 &&
      image.format() != QImage::Format_RGB32)
    image = image.convertToFormat(QImage::Format_ARGB32);
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  const double lr = 0.2126 * (1 - s), lg = 0.7152 * (1 - s), lb = 0.0722 * (1 - s);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const double r = qRed(p), g = qGreen(p), b = qBlue(p);
      const double grey = lr * r + lg * g + lb * b;
      // On premultiplied pixels the matrix (no offsets) gives the premultiplied result directly.
      const int a = qAlpha(p);
      const int limit = premultiplied ? a : 255;
      auto channel = [limit](double v) { return std::clamp(int(std::lround(v)), 0, limit); };
      line[x] = qRgba(channel(grey + s * r), channel(grey + s * g), channel(grey + s * b), a);
    }
  }
}

}  // namespace dorv::core
