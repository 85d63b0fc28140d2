// Painting a route's holds over its photo (80 holds with shadows on a 2400 x 1800 photo, at zoom 1
// and zoomed 4 times into its middle) and decoding the focused thumbnails of 200 route cards.
//   build/ci/bench/bench --benchmark_filter='Holds|Thumb'
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

#include "features/routes/domain/hold_focus.h"
#include "features/holddetect/domain/hold_outline.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "platform/device/network_image_loader.h"

namespace {

using namespace dorv::routes;
using namespace dorv::routes::editor;

constexpr QSize kPhoto(2400, 1800);

// 80 holds of every type and size, every other one with an outline of 24 points.
QList<RoutePoint> holds(int count = 80) {
  QRandomGenerator random(42);
  QList<RoutePoint> out;
  for (int i = 0; i < count; ++i) {
    RoutePoint p;
    p.x = 0.05 + 0.9 * random.generateDouble();
    p.y = 0.05 + 0.9 * random.generateDouble();
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize(i % 3);
    if (i % 2) {
      QList<double> loop;
      for (int k = 0; k < 40; ++k) {
        const double a = 2 * M_PI * k / 40;
        loop << p.x + 0.012 * std::cos(a) * (1 + 0.2 * std::sin(3 * a)) << p.y + 0.016 * std::sin(a);
      }
      p.outline = dorv::holddetect::closeAndSmooth(loop, 24);
    }
    out.append(p);
  }
  return out;
}

// The photo's pixels as a view of 2400 x 1800 device pixels; at zoom 4 the painter is scaled about
// the photo's centre, as the full-screen viewer's content transform does.
template <class Painter>
void paintHolds(benchmark::State& state, const Painter& painter) {
  const double zoom = double(state.range(0));
  QImage canvas(kPhoto, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(120, 110, 100));
  resetOverlayLayerStats();
  qint64 frames = 0;
  for (auto _ : state) {
    QPainter p(&canvas);
    p.translate(kPhoto.width() / 2.0, kPhoto.height() / 2.0);
    p.scale(zoom, zoom);
    p.translate(-kPhoto.width() / 2.0, -kPhoto.height() / 2.0);
    painter.paint(p, QSizeF(kPhoto));
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
    ++frames;
  }
  const OverlayLayerStats stats = overlayLayerStats();
  state.counters["layers_per_frame"] = double(stats.layers) / double(std::max<qint64>(1, frames));
  state.counters["layer_kB_per_frame"] = double(stats.bytes) / 1024 / double(std::max<qint64>(1, frames));
  state.counters["largest_layer_kB"] = double(stats.largestBytes) / 1024;
  state.counters["canvas_kB"] = double(canvas.sizeInBytes()) / 1024;
}

void BM_RoutePhotoHolds(benchmark::State& state) {
  ReadOnlyHoldOverlayPainter painter;
  painter.points = holds();
  paintHolds(state, painter);
}
BENCHMARK(BM_RoutePhotoHolds)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RoutePhotoHoldsFocusMode(benchmark::State& state) {
  // Focus mode at dim50: the dim cover with its holes, then the grown holds with their glow.
  const QList<RoutePoint> points = holds();
  FocusDimPainter dim{points, 0.5, 9, 1.35};
  ReadOnlyHoldOverlayPainter painter;
  painter.points = points;
  painter.grow = 1.35;
  painter.glow = true;
  struct Both {
    const FocusDimPainter& dim;
    const ReadOnlyHoldOverlayPainter& holds;
    void paint(QPainter& p, QSizeF size) const {
      dim.paint(p, size);
      holds.paint(p, size);
    }
  };
  paintHolds(state, Both{dim, painter});
}
BENCHMARK(BM_RoutePhotoHoldsFocusMode)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ShadowedHolds(benchmark::State& state) {
  // The soft-shadow painter of the shareable image and the thumbnails, at the route photo's units.
  HoldOverlayPainter painter{holds(), 9, 2, 3, 0.22, 0.45};
  paintHolds(state, painter);
}
BENCHMARK(BM_ShadowedHolds)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// 200 route cards: each thumbnail's photo decoded at the width the card asks for (360 px unzoomed,
// 360 / fitted width zoomed, at most 1100), from a 2400 x 1800 JPEG.
void BM_ThumbDecodes200Cards(benchmark::State& state) {
  const bool zoomed = state.range(0) != 0;
  QImage photo(kPhoto, QImage::Format_RGB32);
  {
    QPainter p(&photo);
    QLinearGradient g(0, 0, kPhoto.width(), kPhoto.height());
    g.setColorAt(0, QColor(200, 180, 150));
    g.setColorAt(1, QColor(60, 70, 90));
    p.fillRect(photo.rect(), g);
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i)
      p.fillRect(QRectF(random.bounded(2400), random.bounded(1800), 30, 30), QColor::fromRgb(random.generate()));
  }
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 85);
  }
  // Each card's holds in a different place: fitted widths between about 0.3 and 1.
  std::vector<int> widths;
  QRandomGenerator random(3);
  for (int card = 0; card < 200; ++card) {
    QList<RoutePoint> points;
    const double spread = 0.05 + 0.6 * random.generateDouble();
    for (int k = 0; k < 6; ++k) {
      RoutePoint p;
      p.x = std::clamp(0.2 + spread * random.generateDouble(), 0.0, 1.0);
      p.y = std::clamp(0.2 + spread * random.generateDouble(), 0.0, 1.0);
      points.append(p);
    }
    const QRectF fitted = fitFocusToBox(*holdFocusRect(points), 4.0 / 3, 1);
    widths.push_back(zoomed ? focusedDecodeWidth(360, fitted.width()) : 360);
  }
  qint64 bytes = 0, peak = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int w : widths) {
      const QImage image = dorv::platform::device::decodeImage(jpeg, w);
      bytes += image.sizeInBytes();
      peak = std::max(peak, qint64(image.sizeInBytes()));
      benchmark::DoNotOptimize(image.constBits());
    }
  }
  state.counters["decoded_MB_200_cards"] = double(bytes) / 1024 / 1024;
  state.counters["largest_kB"] = double(peak) / 1024;
  state.counters["full_size_MB_200_cards"] = double(photo.sizeInBytes()) * 200 / 1024 / 1024;
}
BENCHMARK(BM_ThumbDecodes200Cards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
