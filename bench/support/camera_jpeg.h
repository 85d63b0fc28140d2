// A photo-like JPEG for the image benchmarks: gradients with noise, so that it is not trivially
// small; `seed` varies the noise.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace dorv::bench {

inline QByteArray cameraJpeg(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28);
      line[x] = qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255, ((x + y) / 16 + noise) & 255);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpeg", 92);
  return bytes;
}

}  // namespace dorv::bench
