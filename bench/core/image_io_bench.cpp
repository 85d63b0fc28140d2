// The photo upload's preparation: a 12-megapixel camera JPEG decoded, downscaled to 1600 px and
// encoded at quality 85. It runs on a worker thread; this measures the worker's time per photo.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "bench/support/camera_jpeg.h"
#include "core/io/image_io.h"

namespace {

QByteArray cameraJpeg(int width, int height) { return dorv::bench::cameraJpeg(width, height, 12345u); }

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
