// The photo upload's preparation: a 12-megapixel camera JPEG decoded, downscaled to 1600 px and
// encoded at quality 85. It runs on a worker thread; this measures the worker's time per photo.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "core/io/image_io.h"

namespace {

// A photo-like picture (gradients and noise, so the JPEG is not trivially small).
QByteArray cameraJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 seed = 12345;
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

void BM_DownscaleToJpeg12MP(benchmark::State& state) {
  static const QByteArray photo = cameraJpeg(4000, 3000);
  qint64 out = 0;
  for (auto _ : state) {
    const QByteArray jpeg = dorv::core::downscaleToJpegNow(photo);
    out = jpeg.size();
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["input_kB"] = double(photo.size()) / 1024;
  state.counters["output_kB"] = double(out) / 1024;
}
BENCHMARK(BM_DownscaleToJpeg12MP)->Unit(benchmark::kMillisecond);

}  // namespace
