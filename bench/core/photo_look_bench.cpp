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

// One frame of a route page turn: a route photo in the default look (sharpening 30, saturation
// 10) repainted while its page slides, at the browser's 390 × 520 and full screen's 800 × 1067.
//  - BM_PhotoLookFrame/<width>/0: the look applied once per picture and look and painted as it is.
//  - /1, the reference of the same run: the photo in the neutral look (nothing over it).
//  - /2, how the look was drawn before: a graphics effect re-saturating the widget's pixels on
//    every paint.
// Counters: median_ms, min_ms, max_ms per frame; saturation_passes per frame.
// Run: build/ci/bench/bench --benchmark_filter=PhotoLookFrame
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "core/photo_look/photo_enhance.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace {

using namespace dorv;

QImage cameraLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb((x * 7 + y) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
  }
  return image;
}

// The photo view underneath: the decoded picture drawn into its box.
class PhotoView final : public QWidget {
 public:
  explicit PhotoView(QImage image) : image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    core::drawFitted(p, rect(), image_, core::PhotoFit::cover);
  }

 private:
  QImage image_;
};

// The former way: the widget's pixels re-saturated on every paint.
class PerPaintSaturation final : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset);
    QImage image = source.toImage();
    core::applySaturationMatrix(image, 1.1);
    painter->drawImage(offset, image);
  }
};

void BM_PhotoLookFrame(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 4 / 3;
  const int arm = int(state.range(1));
  const QImage photo = cameraLike(width, height);
  platform::device::MemoryPreferencesStore prefs;
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{core::sharedPreferencesProvider.overrideWithValue(&prefs)}));
  auto& look = scope.container().notifier(core::photoLookProvider);
  if (arm == 1) {
    look.setSharpness(0);
    look.setSaturation(0);
  }
  scope.resize(width + 40, height);
  QWidget* shown = nullptr;
  if (arm == 2) {
    // The sharpened picture over the photo as before, the whole box re-saturated per paint.
    auto* box = new QWidget(&scope);
    auto* under = new PhotoView(photo);
    under->setParent(box);
    under->setGeometry(0, 0, width, height);
    auto* over = new PhotoView(photo);
    over->setParent(box);
    over->setGeometry(0, 0, width, height);
    box->setGraphicsEffect(new PerPaintSaturation(box));
    shown = box;
  } else {
    core::PhotoEnhanceCache::instance().clear();
    shown =
        new core::PhotoEnhance(new PhotoView(photo),
                               core::PhotoImageSource{QStringLiteral("bench@%1").arg(width),
                                                      [photo]() -> platform::async::Task<QImage> { co_return photo; }},
                               core::PhotoFit::cover, &scope);
  }
  shown->resize(width, height);
  scope.show();
  // Until the looked picture is there.
  QElapsedTimer wait;
  wait.start();
  auto* enhance = dynamic_cast<core::PhotoEnhance*>(shown);
  while (wait.elapsed() < 10000 && enhance && arm == 0 && (!enhance->overlay() || enhance->overlay()->shown().isNull()))
    QCoreApplication::processEvents();
  std::vector<double> ms;
  const int passes = core::saturationMatrixPasses();
  // The frame the window composes: the photo, its look and what lies over it.
  QPixmap frame(shown->size());
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    shown->render(&frame);
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["min_ms"] = ms.front();
  state.counters["max_ms"] = ms.back();
  state.counters["saturation_passes"] = double(core::saturationMatrixPasses() - passes) / double(ms.size());
}
BENCHMARK(BM_PhotoLookFrame)->ArgsProduct({{390, 800}, {0, 1, 2}})->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
