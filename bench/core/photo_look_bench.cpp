// The photo look's pixel work on a 1600 × 1200 route photo: sharpening with the default amount and
// the tone curve. It runs on a worker thread once per photo and setting (the last four are cached).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "core/photo_look/photo_adjust.h"

namespace {

QByteArray rgbaPhoto(int width, int height) {
  QByteArray bytes(qsizetype(width) * height * 4, Qt::Uninitialized);
  quint32 seed = 7;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = char(seed >> 24);
  }
  return bytes;
}

void BM_PhotoEnhance1600(benchmark::State& state) {
  static const QByteArray photo = rgbaPhoto(1600, 1200);
  const double shadows = state.range(0) / 100.0;
  const double brightness = state.range(1) / 100.0;
  for (auto _ : state) {
    QByteArray out = dorv::core::adjustPixels(photo, 1600, 1200, 0.3, shadows, brightness);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * photo.size());
}
// Sharpening alone (the default look), and sharpening with the tone curve.
BENCHMARK(BM_PhotoEnhance1600)->Args({0, 0})->Args({40, 20})->Unit(benchmark::kMillisecond);

}  // namespace
