// Cropping a 24-megapixel camera JPEG (6000 x 4000) for a route: measured, decoded within 4096 px,
// cropped, shrunk to 2400 px and encoded at quality 88, as cropPhotoJpeg does it on a worker.
//
//   build/ci/bench/bench --benchmark_filter=Crop
//
// BM_CropPhotoJpeg24MP runs the whole task from the UI thread's event loop and counts how often
// that loop got a turn meanwhile (ui_turns) and its longest wait (ui_max_gap_ms): the UI thread
// stays free while the worker runs. peak_MB is the process's resident high-water mark above its
// level before the crop (Linux: reset through /proc/self/clear_refs), so it is the crop's memory.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include "bench/support/camera_jpeg.h"
#include "features/routes/domain/editor/photo_cropper.h"
#include "platform/async/task.h"

namespace {

using dorv::routes::CropRect;

QByteArray cameraJpeg(int width, int height) { return dorv::bench::cameraJpeg(width, height, 4321u); }

const QByteArray& photo24MP() {
  static const QByteArray photo = cameraJpeg(6000, 4000);
  return photo;
}

// The resident set's high-water mark in kB (0 where /proc is not there).
qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_CropPhotoJpeg24MP(benchmark::State& state) {
  const QByteArray& photo = photo24MP();
  const CropRect rect = state.range(0) ? CropRect{0.1, 0.1, 0.9, 0.9} : CropRect::full();
  qint64 out = 0, turns = 0, maxGapMs = 0, peakKb = 0;
  for (auto _ : state) {
    QEventLoop loop;
    bool done = false;
    QTimer ticker;
    ticker.setInterval(0);
    QElapsedTimer gap;
    gap.start();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      ++turns;
      maxGapMs = std::max(maxGapMs, gap.restart());
    });
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    dorv::platform::async::detach([](QByteArray bytes, CropRect r, qint64* size, bool* finished,
                                     QEventLoop* l) -> dorv::platform::async::Task<void> {
      dorv::platform::async::Task<QByteArray> cropping = dorv::routes::editor::cropPhotoJpeg(std::move(bytes), r);
      const QByteArray jpeg = co_await cropping;
      *size = jpeg.size();
      *finished = true;
      l->quit();
    }(photo, rect, &out, &done, &loop));
    ticker.start();
    if (!done) loop.exec();
    ticker.stop();
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
  }
  state.counters["output_kB"] = double(out) / 1024;
  state.counters["ui_turns"] = benchmark::Counter(double(turns), benchmark::Counter::kAvgIterations);
  state.counters["ui_max_gap_ms"] = double(maxGapMs);
  state.counters["peak_MB"] = double(peakKb) / 1024;
}
BENCHMARK(BM_CropPhotoJpeg24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves on one thread: the bounded decode, then the crop, shrink and encode.
void BM_CropDecode24MP(benchmark::State& state) {
  const QByteArray& photo = photo24MP();
  const QSize at = dorv::routes::editor::cropDecodeSize({6000, 4000});
  for (auto _ : state) benchmark::DoNotOptimize(dorv::routes::editor::decodeForCrop(photo, at).constBits());
}
BENCHMARK(BM_CropDecode24MP)->Unit(benchmark::kMillisecond);

void BM_CropEncode24MP(benchmark::State& state) {
  const QImage decoded =
      dorv::routes::editor::decodeForCrop(photo24MP(), dorv::routes::editor::cropDecodeSize({6000, 4000}));
  for (auto _ : state)
    benchmark::DoNotOptimize(dorv::routes::editor::cropEncodeNow(decoded, CropRect::full(), 2400, 88).constData());
}
BENCHMARK(BM_CropEncode24MP)->Unit(benchmark::kMillisecond);

}  // namespace
