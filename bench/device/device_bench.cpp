// Costs of the device services that run on the UI thread or often: preference writes (the JSON
// text of the whole store is made on the UI thread), QR codes, and decoding photos at a width.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include "platform/device/json_file_preferences_store.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/qr_code.h"

using namespace dorv::platform::device;

// A store of the size the analytics and crash queues give it: `range(0)` keys of ~1 KB each.
static void BM_PreferencesSerialize(benchmark::State& state) {
  PreferencesStore::Values values;
  for (int i = 0; i < state.range(0); ++i)
    values.insert(QStringLiteral("key_%1").arg(i), QString(1000, QLatin1Char('x')));
  for (auto _ : state) benchmark::DoNotOptimize(serializePreferences(values));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 1000);
}
BENCHMARK(BM_PreferencesSerialize)->Arg(20)->Arg(200);

// A burst of writes awaited at once: how long until all are on disk, and how few file writes
// that takes (the coalescing).
static void BM_PreferencesWriteBurst(benchmark::State& state) {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferencesStore> store;
  {
    auto opening = JsonFilePreferencesStore::open(dir.filePath("p.json"));
    bool done = false;
    auto wait = [&]() -> dorv::platform::async::Task<void> {
      store = co_await std::move(opening);
      done = true;
    }();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i)
      dorv::platform::async::detach(store->setInt(QStringLiteral("k%1").arg(i % 10), i));
    bool done = false;
    auto flushing = store->flush();
    auto wait = [&]() -> dorv::platform::async::Task<void> {
      co_await std::move(flushing);
      done = true;
    }();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}
BENCHMARK(BM_PreferencesWriteBurst)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

static void BM_QrEncodeAndRender(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderQr(encodeQr("https://dorv.app/friend/Uq3tVn7wZ0bH1.K2M9"), 6));
}
BENCHMARK(BM_QrEncodeAndRender);

static void BM_QrDecode(benchmark::State& state) {
  const QImage image = renderQr(encodeQr("https://dorv.app/friend/Uq3tVn7wZ0bH1.K2M9"), 6);
  for (auto _ : state) benchmark::DoNotOptimize(decodeQr(image));
}
BENCHMARK(BM_QrDecode);

// A 4000 x 3000 photo decoded at a list width: the memory width keeps big photos small.
static void BM_DecodePhotoAtWidth(benchmark::State& state) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); x += 7) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPEG", 85);
  qint64 bytes = 0;
  for (auto _ : state) bytes = decodeImage(jpeg, static_cast<int>(state.range(0))).sizeInBytes();
  state.counters["decodedKiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_DecodePhotoAtWidth)->Arg(0)->Arg(1200)->Arg(200)->Unit(benchmark::kMillisecond);
