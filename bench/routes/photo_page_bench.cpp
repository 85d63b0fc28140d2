// What a user waits for on photo-heavy screens, each against a reference in the same run:
//  - BM_RoutePhotoPage/1: a route's photo strip (the pager of the route page, 390 px wide, on the
//    offscreen platform) with 10 camera photos of 4000 x 3000 and 30 holds each, through the
//    program's image loader over photos answered from memory. /0 is the reference: the same
//    strip with every load asked at full size and every shape learnt by decoding, as a loader
//    that knows neither decode widths nor headers would. first_frame_ms: from building the strip
//    to the shown photo loaded and the strip rendered; all_done_ms: until no decode is left;
//    longest_turn_ms: the longest event-loop turn meanwhile; decodes, decoded_MB (the pixels of
//    every decode) and rss_delta_MB.
//  - BM_WallCovers/1: 18 wall cards in a 420 px column with camera covers (2000 x 1500), the
//    same counters; /0 the full-size reference.
//  - BM_CardShadows/1: a window being resized: one frame each for cards 300..698 px wide (200
//    sizes), the card shadows painted with the toolkit's shadow; /0 the reference, each shadow
//    blurred whole for its size (what a cache by size does when every size is new).
//  - BM_EditorLasso/<holds>: a lasso stroke in the hold editor (600 x 450), a move and a repaint
//    of the canvas per iteration, with 0 (the floor) and 300 holds; layer_renders_per_move.
//  - BM_RouteOverlay/<holds>: the route photo's overlay (730 x 548) repainted without a change
//    (a button's hover or the pager's neighbour moving); BM_PlainCircles/<holds> the reference,
//    the same holds as plain circles.
// Run: build/ci/bench/bench
// --benchmark_filter='RoutePhotoPage|WallCovers|CardShadows|EditorLasso|RouteOverlay|PlainCircles'
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unistd.h>

#include "bench/support/camera_jpeg.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_images.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/widgets/route_photo_pager.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "features/walls/presentation/widgets/wall_card.h"
#include "platform/device/http_client.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/blur.h"

using namespace dorv;
using dorv::routes::HoldMarkerSize;
using dorv::routes::HoldType;
using dorv::routes::RoutePoint;

namespace {

double residentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() < 2 ? 0 : fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024 / 1024;
}

const std::vector<QByteArray>& cameraPhotos(QSize size) {
  static std::map<std::pair<int, int>, std::vector<QByteArray>> made;
  auto& photos = made[{size.width(), size.height()}];
  if (photos.empty())
    for (int i = 0; i < 4; ++i) photos.push_back(bench::cameraJpeg(size.width(), size.height(), quint32(31 + i)));
  return photos;
}

// The device layer's loader over photos answered from memory, counting decodes. With `fullSize`
// every load is asked at width 0 and a shape is learnt by a load.
class CountingImages final : public core::ImageLoader {
 public:
  CountingImages(QSize photo, bool fullSize) : fullSize_(fullSize) {
    http_.handler = [photo](const platform::device::HttpRequest& request) {
      const int n = request.url.path().section('/', -1).section('.', 0, 0).toInt();
      return platform::device::HttpResponse{200, {}, cameraPhotos(photo)[size_t(n % 4)]};
    };
  }
  platform::async::Task<QImage> load(const QUrl& url, int decodeWidth) override {
    const int width = fullSize_ ? 0 : decodeWidth;
    const QString key = url.toString() + QLatin1Char('#') + QString::number(width);
    const bool decodes = !loader_.cached(url, width) && !running_.contains(key);
    if (decodes) running_.insert(key);
    QImage image;
    try {
      image = co_await loader_.load(url, width);
    } catch (...) {
      running_.remove(key);
      throw;
    }
    if (decodes) {
      running_.remove(key);
      ++decodes_;
      decodedBytes_ += image.sizeInBytes();
    }
    co_return image;
  }
  void evict(const QUrl& url) override { loader_.evict(url); }
  // The shape: from the header where the loader reads one, else by a load (the reference).
  platform::async::Task<QSize> size(const QUrl& url, int decodeWidthHint) {
    return shapeOf(*this, url, decodeWidthHint);
  }

  int running() const { return int(running_.size()); }
  int decodes() const { return decodes_; }
  double decodedMegabytes() const { return double(decodedBytes_) / 1024 / 1024; }

 private:
  template <class Self>
  static platform::async::Task<QSize> shapeOf(Self& self, const QUrl& url, int hint) {
    if constexpr (requires(Self & s, const QUrl& u) { s.loader_.size(u); }) {
      if (!self.fullSize_) return self.loader_.size(url);
      return self.core::ImageLoader::size(url, hint);
    } else {
      return [](Self& s, QUrl u, int h) -> platform::async::Task<QSize> {
        const QImage image = co_await s.load(u, h);
        co_return image.size();
      }(self, url, hint);
    }
  }

  bool fullSize_;
  platform::device::FakeHttpClient http_;
  platform::device::NetworkImageLoader loader_{http_, nullptr};
  QSet<QString> running_;
  int decodes_ = 0;
  qint64 decodedBytes_ = 0;
};

// The event loop by turns, remembering the longest.
struct Turns {
  double longestMs = 0;
  void run(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < limitMs) {
      QElapsedTimer turn;
      turn.start();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const double ms = double(turn.nsecsElapsed()) / 1e6;
      longestMs = std::max(longestMs, ms);
      if (ms < 0.05) QThread::usleep(200);
    }
  }
};

QList<RoutePoint> spreadHolds(int count, int photos, quint32 seed = 5) {
  QList<RoutePoint> out;
  quint32 s = seed;
  const auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    RoutePoint p;
    p.x = 0.03 + 0.94 * next();
    p.y = 0.03 + 0.94 * next();
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize(i % 3);
    p.photoIndex = photos > 0 ? i % photos : 0;
    out.append(p);
  }
  return out;
}

// With `images` (the caller's, outliving the scope), the views load through them.
std::vector<platform::state::Override> scopeOverrides(platform::device::PreferencesStore* prefs,
                                                      core::ImageLoader* images) {
  std::vector<platform::state::Override> overrides{core::sharedPreferencesProvider.overrideWithValue(prefs)};
  if (images)
    overrides.push_back(core::imageLoaderProvider.overrideWithValue(
        std::shared_ptr<core::ImageLoader>(images, [](core::ImageLoader*) {})));
  return overrides;
}

struct Scope {
  explicit Scope(core::ImageLoader* images = nullptr)
      : scope{std::make_unique<platform::state::ProviderContainer>(scopeOverrides(&prefs, images))} {}
  platform::device::MemoryPreferencesStore prefs;
  platform::state::ProviderScope scope;
};

void reportLoads(benchmark::State& state, const std::vector<double>& first, const std::vector<double>& done,
                 double longest, const CountingImages& images, double rss) {
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["first_frame_ms"] = median(first);
  state.counters["all_done_ms"] = median(done);
  state.counters["longest_turn_ms"] = longest;
  state.counters["decodes"] = images.decodes();
  state.counters["decoded_MB"] = images.decodedMegabytes();
  state.counters["rss_delta_MB"] = rss;
}

void BM_RoutePhotoPage(benchmark::State& state) {
  const bool fullSize = state.range(0) == 0;
  cameraPhotos(QSize(4000, 3000));
  QStringList urls;
  for (int i = 0; i < 10; ++i) urls << QStringLiteral("https://photos.bench/route/%1.jpg").arg(i);
  const QList<RoutePoint> holds = spreadHolds(300, 10);
  std::vector<double> first, done;
  double longest = 0, rss = 0;
  std::unique_ptr<CountingImages> last;
  for (auto _ : state) {
    auto images = std::make_unique<CountingImages>(QSize(4000, 3000), fullSize);
    const double before = residentMegabytes();
    QElapsedTimer clock;
    clock.start();
    Turns turns;
    {
      Scope scope(images.get());
      auto* pager = new routes::RoutePhotoPager(urls, holds);
      scope.scope.setChild(pager);
      scope.scope.resize(390, 600);
      scope.scope.show();
      const auto shownLoaded = [&] {
        for (auto* photo : pager->findChildren<routes::RoutePhotoWithOverlay*>())
          if (photo->inputs().imageUrl == urls[0] && photo->imageView() && photo->imageView()->isLoaded()) return true;
        return false;
      };
      turns.run(shownLoaded);
      (void)scope.scope.grab();
      first.push_back(double(clock.nsecsElapsed()) / 1e6);
      turns.run([&] { return images->running() == 0; });
      done.push_back(double(clock.nsecsElapsed()) / 1e6);
      rss = residentMegabytes() - before;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    longest = std::max(longest, turns.longestMs);
    last = std::move(images);
  }
  reportLoads(state, first, done, longest, *last, rss);
}
BENCHMARK(BM_RoutePhotoPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WallCovers(benchmark::State& state) {
  const bool fullSize = state.range(0) == 0;
  cameraPhotos(QSize(2000, 1500));
  std::vector<double> first, done;
  double longest = 0, rss = 0;
  std::unique_ptr<CountingImages> last;
  for (auto _ : state) {
    auto images = std::make_unique<CountingImages>(QSize(2000, 1500), fullSize);
    const double before = residentMegabytes();
    QElapsedTimer clock;
    clock.start();
    Turns turns;
    {
      Scope scope(images.get());
      auto* column = new QWidget;
      auto* layout = new QVBoxLayout(column);
      QList<walls::WallCard*> cards;
      for (int i = 0; i < 18; ++i) {
        walls::WallCardInput input;
        input.wallId = QStringLiteral("w%1").arg(i);
        input.name = QStringLiteral("Wall %1").arg(i);
        input.coverUrl = QStringLiteral("https://photos.bench/wall/%1.jpg").arg(i);
        input.location = QStringLiteral("Bratislava");
        auto* card = new walls::WallCard(input);
        layout->addWidget(card);
        cards.append(card);
      }
      scope.scope.setChild(column);
      scope.scope.resize(420, 18 * 300);
      scope.scope.show();
      const auto allLoaded = [&] {
        for (auto* card : cards) {
          auto* cover = card->findChild<core::DorvNetworkImage*>(QStringLiteral("wallCover"));
          if (!cover || cover->state() != core::DorvNetworkImage::State::loaded) return false;
        }
        return true;
      };
      turns.run(allLoaded);
      (void)scope.scope.grab();
      first.push_back(double(clock.nsecsElapsed()) / 1e6);
      turns.run([&] { return images->running() == 0; });
      done.push_back(double(clock.nsecsElapsed()) / 1e6);
      rss = residentMegabytes() - before;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    longest = std::max(longest, turns.longestMs);
    last = std::move(images);
  }
  reportLoads(state, first, done, longest, *last, rss);
}
BENCHMARK(BM_WallCovers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A rounded rectangle's shadow blurred whole (the reference).
void paintWholeShadow(QPainter& painter, const QRectF& rect, double radius, const platform::ui::Shadow& shadow) {
  const double sigma = platform::ui::sigmaForBlurRadius(shadow.blurRadius);
  const double pad = std::ceil(sigma * 3.0) + 1 + shadow.spread;
  const QRectF bounds = QRectF(QPointF(0, 0), rect.size()).adjusted(-pad, -pad, pad, pad);
  QImage mask(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-bounds.topLeft());
    QPainterPath path;
    path.addRoundedRect(
        QRectF(QPointF(0, 0), rect.size()).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread),
        radius + shadow.spread, radius + shadow.spread);
    p.fillPath(path, shadow.colour);
  }
  const QImage blurred = platform::ui::gaussianBlur(mask, sigma);
  painter.drawImage(rect.topLeft() + bounds.topLeft() + shadow.offset, blurred);
}

void BM_CardShadows(benchmark::State& state) {
  const bool whole = state.range(0) == 0;
  const QList<platform::ui::Shadow> shadows = core::AppTheme::cardShadow();
  QImage frame(760, 200, QImage::Format_ARGB32_Premultiplied);
  int width = 300;
  for (auto _ : state) {
    frame.fill(Qt::white);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(20, 20, width, 140);
    for (const platform::ui::Shadow& s : shadows) {
      if (whole)
        paintWholeShadow(p, card, 20, s);
      else
        platform::ui::paintShadow(p, card, 20, s);
    }
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
    width = width >= 698 ? 300 : width + 2;
  }
}
BENCHMARK(BM_CardShadows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

template <class Editor>
double layerRenders(const Editor& editor) {
  if constexpr (requires(const Editor& e) { e.layerRenders(); })
    return double(editor.layerRenders());
  else
    return double(editor.layerRecordings());
}

void BM_EditorLasso(benchmark::State& state) {
  const int count = int(state.range(0));
  QTemporaryDir dir;
  QImage photo(2400, 1800, QImage::Format_RGB32);
  photo.fill(QColor(120, 110, 100));
  const QString path = dir.filePath("wall.png");
  photo.save(path);
  Scope scope;
  routes::editor::PhotoRouteEditorController controller{routes::editor::HoldDetection{}};
  routes::editor::PhotoRouteEditor::Params params;
  params.file = path;
  params.controller = &controller;
  params.points = spreadHolds(count, 0);
  params.lasso = true;
  params.marking = true;
  params.onChanged = [](QList<RoutePoint>) {};
  auto* editor = new routes::editor::PhotoRouteEditor(params, &scope.scope);
  scope.scope.resize(600, 450);
  editor->resize(600, 450);
  scope.scope.show();
  while (!editor->photoSize()) {
    QThreadPool::globalInstance()->waitForDone(10);
    QApplication::processEvents();
  }
  QWidget* canvas = editor->canvas();
  canvas->repaint();
  const QPointF centre(300, 225);
  const auto at = [&](int i) {
    const double a = 2 * std::numbers::pi * (i % 200) / 200;
    return centre + QPointF(120 * std::cos(a), 90 * std::sin(a));
  };
  QMouseEvent press(QEvent::MouseButtonPress, at(0), canvas->mapToGlobal(at(0)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(canvas, &press);
  const double before = layerRenders(*editor);
  int i = 0;
  for (auto _ : state) {
    const QPointF to = at(++i);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    canvas->repaint();
  }
  state.counters["layer_renders_per_move"] =
      benchmark::Counter(layerRenders(*editor) - before, benchmark::Counter::kAvgIterations);
  QMouseEvent release(QEvent::MouseButtonRelease, at(i), canvas->mapToGlobal(at(i)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(canvas, &release);
  delete editor;
}
BENCHMARK(BM_EditorLasso)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RouteOverlay(benchmark::State& state) {
  auto images = std::make_unique<CountingImages>(QSize(2000, 1500), false);
  Scope scope(images.get());
  routes::RoutePhotoWithOverlay::Inputs in;
  in.imageUrl = QStringLiteral("https://photos.bench/route/0.jpg");
  in.holds = spreadHolds(int(state.range(0)), 0);
  in.aspectRatio = 4.0 / 3;
  in.backgroundColor = Qt::white;
  auto* photo = new routes::RoutePhotoWithOverlay(in);
  scope.scope.setChild(photo);
  scope.scope.resize(730, 548);
  scope.scope.show();
  Turns turns;
  turns.run([&] { return photo->imageView() && photo->imageView()->isLoaded(); });
  QWidget* overlay = photo->findChild<QWidget*>(QStringLiteral("routePhotoOverlay"));
  for (auto _ : state) overlay->repaint();
}
BENCHMARK(BM_RouteOverlay)->Arg(300)->Unit(benchmark::kMillisecond);

// The reference: the same holds as plain filled circles of the marker's radius, in a widget of the
// overlay's size.
class PlainCircles final : public QWidget {
 public:
  explicit PlainCircles(QList<RoutePoint> holds) : holds_(std::move(holds)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 0, 0, 115));
    for (const RoutePoint& h : holds_) p.drawEllipse(QPointF(h.x * width(), h.y * height()), 9, 9);
  }

 private:
  QList<RoutePoint> holds_;
};

void BM_PlainCircles(benchmark::State& state) {
  Scope scope;
  auto* circles = new PlainCircles(spreadHolds(int(state.range(0)), 0));
  scope.scope.setChild(circles);
  scope.scope.resize(730, 548);
  scope.scope.show();
  QApplication::processEvents();
  for (auto _ : state) circles->repaint();
}
BENCHMARK(BM_PlainCircles)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
