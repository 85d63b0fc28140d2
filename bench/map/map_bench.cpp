// Panning the tile map with every tile in memory: a 1024 x 768 map at zoom 12 is moved across a
// block of 200 tiles (20 columns x 10 rows), one frame per step of 64 pixels, each frame painted
// into an image as the screen would be.
//  - BM_Map_PanCachedTiles: the frame time (paint of the visible tiles, 20 pins and the overlay),
//    with the tiles drawn per frame as a counter.
// Run: build/ci/bench/bench --benchmark_filter=Map
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <memory>

#include "features/map/data/map_settings.h"
#include "features/map/data/tile_images.h"
#include "features/map/domain/web_mercator.h"
#include "features/map/presentation/dorv_map.h"
#include "platform/async/task.h"
#include "platform/device/http_client.h"

using namespace dorv;

namespace {

constexpr int kZoom = 12;
constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kFirstX = 2250;
constexpr int kFirstY = 1400;

QByteArray tilePng(int x, int y) {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((x * 37 + y * 11) % 360, 60, 230));
  QPainter p(&image);
  p.drawText(20, 40, QStringLiteral("%1/%2").arg(x).arg(y));
  p.drawLine(0, 0, 255, 255);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct MapWorld {
  MapWorld() {
    qputenv("DORV_TILE_URL", "http://tiles.bench.invalid/{z}/{x}/{y}.png");
    auto http = std::make_unique<platform::device::FakeHttpClient>();
    http->handler = [](const platform::device::HttpRequest& r) {
      const QStringList parts = r.url.path().split('/');
      const int x = parts.value(2).toInt();
      const int y = parts.value(3).section('.', 0, 0).toInt();
      return platform::device::HttpResponse{200, {{"Content-Type", "image/png"}}, tilePng(x, y)};
    };
    tiles = std::make_unique<map::TileImages>(std::move(http), nullptr);
    int loaded = 0;
    for (int x = kFirstX; x < kFirstX + kColumns; ++x)
      for (int y = kFirstY; y < kFirstY + kRows; ++y)
        platform::async::detach([](map::TileImages* tiles, QUrl url, int* loaded) -> platform::async::Task<void> {
          platform::async::Task<QImage> loading = tiles->load(url);
          co_await loading;
          ++*loaded;
        }(tiles.get(), map::tileUrl(kZoom, x, y), &loaded));
    QElapsedTimer t;
    t.start();
    while (loaded < kColumns * kRows && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    view = std::make_unique<map::DorvMap>(map::DorvMap::Options{start(), kZoom, true});
    view->setTileImages(tiles.get());
    view->resize(1024, 768);
    QList<map::MapMarker> pins;
    for (int i = 0; i < 20; ++i)
      pins.append(map::dorvPin(
          map::unproject(QPointF((kFirstX + i) * 256.0 + 128, (kFirstY + i % kRows) * 256.0 + 128), kZoom)));
    view->setMarkers(pins);
  }
  ~MapWorld() {
    // Tiles past the block's edges may still be decoding: they finish before the tiles go.
    view.reset();
    QElapsedTimer t;
    t.start();
    while (tiles->inFlight() > 0 && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qunsetenv("DORV_TILE_URL");
  }
  // The camera with the block's top-left tile at the view's top-left corner.
  static map::LatLng start() { return map::unproject(QPointF(kFirstX * 256.0 + 512, kFirstY * 256.0 + 384), kZoom); }

  std::unique_ptr<map::TileImages> tiles;
  std::unique_ptr<map::DorvMap> view;
};

void pan(benchmark::State& state) {
  MapWorld world;
  QImage frame(world.view->size(), QImage::Format_ARGB32_Premultiplied);
  // Across the block and back: the camera's centre runs over the inner columns, every row.
  const double span = (kColumns - 4) * 256.0;
  double offset = 0;
  double direction = 64;
  int row = 0;
  qint64 tilesPainted = 0;
  for (auto _ : state) {
    const QPointF centre(kFirstX * 256.0 + 512 + offset, kFirstY * 256.0 + 384 + row * 64.0);
    world.view->moveTo(map::unproject(centre, kZoom), kZoom);
    QPainter painter(&frame);
    world.view->render(&painter);
    painter.end();
    tilesPainted += world.view->tilesDrawn();
    offset += direction;
    if (offset > span || offset < 0) {
      direction = -direction;
      offset += 2 * direction;
      row = (row + 1) % ((kRows - 3) * 4);
    }
  }
  state.counters["tiles_per_frame"] = benchmark::Counter(double(tilesPainted) / double(state.iterations()));
}

void BM_Map_PanCachedTiles(benchmark::State& state) { pan(state); }
BENCHMARK(BM_Map_PanCachedTiles)->Unit(benchmark::kMillisecond);

}  // namespace
