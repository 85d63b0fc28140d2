// The template editor's overlay with 800 outlined holds (the most a template takes), painted into
// a 1360 x 860 frame at zoom 1 and zoom 10, paired with the same frame of 800 dots, which need no
// outline path; and the hit test of a tap over those 800 holds, paired with the bare distance scan
// it ends in. frame_share is a paint's wall time over a 60 Hz frame (16.7 ms).
//
// The editor's canvas frame with 800 outlined holds and a stroke being drawn, at zoom 1 and 10:
// with the overlay's layer kept (warm: only the stroke is painted over the kept picture) against
// the same canvas whose layer is drawn again on every frame, paired in one run.
//
//   build/ci/bench/bench --benchmark_filter='TemplateOverlay|TemplateCanvasFrame|TemplateHoldAt|TemplateNearest'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include <cmath>

#include "core/widgets/network_images.h"
#include "features/generator/presentation/screens/template_editor_model.h"
#include "features/generator/presentation/widgets/template_canvas.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "platform/async/completer.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/photo_canvas.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"

namespace {

using namespace dorv::generator;

constexpr double kFrameMs = 1000.0 / 60.0;
const QSize kFrame(1360, 860);

WallTemplate crowdedTemplate(bool outlined) {
  QRandomGenerator random(57);
  WallTemplate t;
  t.id = QStringLiteral("tcrowd");
  t.photoUrl = QStringLiteral("https://files.example/walls/w1/generator/1.jpg");
  t.photoW = 3000;
  t.photoH = 4000;
  for (int i = 0; i < TemplateEditorModel::kMaxHolds; ++i) {
    const double x = 0.03 + 0.94 * random.generateDouble(), y = 0.03 + 0.94 * random.generateDouble();
    TemplateHold h{.x = x, .y = y, .grip = HoldGrip(i % 3), .size = 1};
    if (outlined) {
      Polygon outline;
      for (int k = 0; k < TemplateEditorModel::kOutlinePoints; ++k) {
        const double a = 2 * M_PI * k / TemplateEditorModel::kOutlinePoints;
        outline.append(x + 0.012 * std::cos(a));
        outline.append(y + 0.009 * std::sin(a));
      }
      h.outline = outline;
    }
    t.holds.append(h);
  }
  return t;
}

const dorv::l10n::AppLocalizations& texts() {
  static const auto l = dorv::l10n::lookupAppLocalizations(dorv::l10n::Locale::fromSubtags("en"));
  return *l;
}

void paintFrames(benchmark::State& state, bool outlined) {
  const WallTemplate t = crowdedTemplate(outlined);
  const double zoom = double(state.range(0));
  const QRectF photo((kFrame.width() - 630) / 2.0, 8, 630, 840);
  // Zoomed about the photo's centre.
  const QPointF centre = photo.center();
  const PhotoMapping mapping{PhotoMapping::viewMatrix(zoom, centre - centre * zoom), photo};
  QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
  const TemplateOverlayPainter overlay{
      .tpl = &t, .step = TemplateStep::holds, .mapping = mapping, .catalogue = &texts()};
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    overlay.paint(p, QSizeF(kFrame));
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["holds"] = double(t.holds.size());
  state.counters["frame_share"] = clock.nsecsElapsed() / 1e6 / double(state.iterations()) / kFrameMs;
}

void BM_TemplateOverlayOutlined(benchmark::State& state) { paintFrames(state, true); }
BENCHMARK(BM_TemplateOverlayOutlined)->ArgName("zoom")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The reference: the same frame with dots.
void BM_TemplateOverlayDots(benchmark::State& state) { paintFrames(state, false); }
BENCHMARK(BM_TemplateOverlayDots)->ArgName("zoom")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Template photos answer at once with a plain picture of the template's size.
class PlainPhotos final : public dorv::core::ImageLoader {
 public:
  dorv::platform::async::Task<QImage> load(const QUrl&, int) override {
    QImage image(750, 1000, QImage::Format_RGB32);
    image.fill(QColor(150, 140, 130));
    dorv::platform::async::Completer<QImage> done;
    done.complete(image);
    return done.future();
  }
  void evict(const QUrl&) override {}
};

// The editor's canvas as the editor sets it up: the overlay's layer and the stroke over it.
void canvasFrames(benchmark::State& state, bool keepLayer) {
  const WallTemplate t = crowdedTemplate(true);
  PlainPhotos photos;
  dorv::platform::state::ProviderScope scope(std::make_unique<dorv::platform::state::ProviderContainer>(
      std::vector<dorv::platform::state::Override>{dorv::core::imageLoaderProvider.overrideWithValue(
          std::shared_ptr<dorv::core::ImageLoader>(&photos, [](dorv::core::ImageLoader*) {}))}));
  auto* canvas = new TemplateCanvas;
  scope.setChild(canvas);
  scope.resize(kFrame);
  scope.show();
  TemplateCanvas::Inputs in;
  in.tpl = &t;
  in.step = TemplateStep::holds;
  in.editable = true;
  in.tool = HoldTool::draw;
  canvas->set(in);
  // A stroke of 120 points, as a finger leaves it halfway round a hold.
  Polygon stroke;
  for (int i = 0; i < 120; ++i) {
    stroke.append(0.4 + 0.05 * std::cos(M_PI * i / 120));
    stroke.append(0.5 + 0.04 * std::sin(M_PI * i / 120));
  }
  int frameNumber = 0;
  auto painterOf = [&](const PhotoMapping& mapping) {
    return TemplateOverlayPainter{
        .tpl = &t, .step = TemplateStep::holds, .mapping = mapping, .catalogue = &texts(), .stroke = stroke};
  };
  canvas->setOverlay(
      {.layer = [&](QPainter& p, const PhotoMapping& m, QSize size) { painterOf(m).paintLayer(p, QSizeF(size)); },
       .live = [&](QPainter& p, const PhotoMapping& m, QSize size) { painterOf(m).paintStroke(p, QSizeF(size)); },
       // The reference changes the key on every frame, so that its layer is always drawn again.
       .layerKey = [&] { return keepLayer ? QString() : QString::number(frameNumber); }});
  const double zoom = double(state.range(0));
  canvas->view()->zoomAt(QPointF(kFrame.width() / 2.0, kFrame.height() / 2.0), zoom);
  QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
  {
    // Warms the photo and, for the kept layer, the layer itself.
    QPainter p(&frame);
    canvas->view()->render(&p);
  }
  const int buildsBefore = canvas->layerBuilds();
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    ++frameNumber;
    QPainter p(&frame);
    canvas->view()->render(&p);
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["layer_builds"] = double(canvas->layerBuilds() - buildsBefore) / double(state.iterations());
  state.counters["frame_share"] = clock.nsecsElapsed() / 1e6 / double(state.iterations()) / kFrameMs;
}

void BM_TemplateCanvasFrameWarm(benchmark::State& state) { canvasFrames(state, true); }
BENCHMARK(BM_TemplateCanvasFrameWarm)->ArgName("zoom")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The reference: the same canvas drawing its layer on every frame.
void BM_TemplateCanvasFrameUncached(benchmark::State& state) { canvasFrames(state, false); }
BENCHMARK(BM_TemplateCanvasFrameUncached)->ArgName("zoom")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A tap between holds: every outline is tested, then every centre.
void BM_TemplateHoldAt(benchmark::State& state) {
  const WallTemplate t = crowdedTemplate(state.range(0) != 0);
  const QSizeF size(630, 840);
  int hits = 0;
  for (auto _ : state) {
    const std::optional<int> hit = TemplateEditorModel::holdAt(t.holds, QPointF(1, 1), size, 1);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_TemplateHoldAt)->ArgName("outlined")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: the nearest-centre scan alone.
void BM_TemplateNearestCentre(benchmark::State& state) {
  const WallTemplate t = crowdedTemplate(false);
  for (auto _ : state) {
    double best = 1e18;
    for (const TemplateHold& h : t.holds) best = std::min(best, std::hypot(h.x * 630 - 1, h.y * 840 - 1));
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_TemplateNearestCentre)->Unit(benchmark::kMicrosecond);

// The editor's hold edits at 800 dots (the hold step, zoom 1, 1360 x 860), each until the canvas
// has been painted again, with the overlay wired as the editor wires it (the grabbed hold painted
// over a layer that leaves it out, a change of a few holds repainted into the kept layer):
//  - BM_TemplateEdit/0: a tap (a dot added; the next tap's undo takes it away again),
//  - /1: an undo of a moved hold (back where it was),
//  - /2: one frame of a long-press move of a grabbed hold.
// BM_TemplatePlainCircles is the reference of the same run: 800 plain circles over the photo in
// the same frame. Counters: median_ms, min_ms, max_ms; layer_builds per operation.
void reportFrames(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["min_ms"] = ms.front();
  state.counters["max_ms"] = ms.back();
}

void BM_TemplateEdit(benchmark::State& state) {
  const int kind = int(state.range(0));
  WallTemplate t = crowdedTemplate(false);
  PlainPhotos photos;
  dorv::platform::state::ProviderScope scope(std::make_unique<dorv::platform::state::ProviderContainer>(
      std::vector<dorv::platform::state::Override>{dorv::core::imageLoaderProvider.overrideWithValue(
          std::shared_ptr<dorv::core::ImageLoader>(&photos, [](dorv::core::ImageLoader*) {}))}));
  auto* canvas = new TemplateCanvas;
  scope.setChild(canvas);
  scope.resize(kFrame);
  scope.show();
  std::optional<int> grabbed;
  auto painterOf = [&](const PhotoMapping& mapping) {
    return TemplateOverlayPainter{.tpl = &t,
                                  .step = TemplateStep::holds,
                                  .mapping = mapping,
                                  .catalogue = &texts(),
                                  .grabbed = grabbed,
                                  .grabbedApart = true};
  };
  CanvasOverlayParts parts;
  parts.layer = [&](QPainter& p, const PhotoMapping& m, QSize size) { painterOf(m).paintLayer(p, QSizeF(size)); };
  parts.live = [&](QPainter& p, const PhotoMapping& m, QSize size) {
    if (grabbed) painterOf(m).paintGrabbed(p, QSizeF(size));
  };
  parts.loose = [&] { return grabbed; };
  parts.patch = [&](QPainter& p, const PhotoMapping& m, QSize size, const WallTemplate& before,
                    std::optional<int> looseBefore) {
    return painterOf(m).paintHoldChanges(p, QSizeF(size), before, looseBefore);
  };
  canvas->setOverlay(std::move(parts));
  TemplateCanvas::Inputs in;
  in.tpl = &t;
  in.step = TemplateStep::holds;
  in.editable = true;
  canvas->set(in);
  QWidget* view = canvas->view();
  // The frame the window composes from the canvas.
  QImage shot(kFrame, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    QPainter p(&shot);
    view->render(&p);
  };
  paint();
  if (kind == 2) {
    grabbed = 400;
    canvas->set(in);
    paint();
  }
  const TemplateHold added{.x = 0.5, .y = 0.5, .grip = HoldGrip::medium, .size = 1};
  const TemplateHold moved = t.holds[400];
  std::vector<double> ms;
  const int builds = canvas->layerBuilds();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    QElapsedTimer clock;
    if (kind == 0) {
      clock.start();
      if (frame % 2)
        t.holds.append(added);
      else
        t.holds.removeLast();
      canvas->set(in);
      paint();
    } else if (kind == 1) {
      state.PauseTiming();
      t.holds[400].x = 0.2 + 0.001 * frame;
      canvas->set(in);
      paint();
      state.ResumeTiming();
      clock.start();
      t.holds[400] = moved;
      canvas->set(in);
      paint();
    } else {
      clock.start();
      t.holds[400].x = moved.x + 0.02 * std::sin(frame * 0.1);
      t.holds[400].y = moved.y + 0.02 * std::cos(frame * 0.1);
      canvas->set(in);
      paint();
    }
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  reportFrames(state, ms);
  state.counters["layer_builds"] =
      benchmark::Counter(double(canvas->layerBuilds() - builds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TemplateEdit)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_TemplatePlainCircles(benchmark::State& state) {
  const WallTemplate t = crowdedTemplate(false);
  QImage photo(750, 1000, QImage::Format_RGB32);
  photo.fill(QColor(150, 140, 130));
  struct Circles final : QWidget {
    const QImage* photo = nullptr;
    const WallTemplate* tpl = nullptr;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF box((width() - 630) / 2.0, 8, 630, 840);
      p.drawImage(box, *photo);
      p.setPen(QPen(Qt::white, 2.6));
      p.setBrush(QColor(255, 255, 255, 80));
      for (const TemplateHold& h : tpl->holds)
        p.drawEllipse(QPointF(box.x() + h.x * box.width(), box.y() + h.y * box.height()), 9, 9);
    }
  };
  Circles circles;
  circles.photo = &photo;
  circles.tpl = &t;
  circles.resize(kFrame);
  QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QPainter p(&frame);
    circles.render(&p);
    p.end();
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  reportFrames(state, ms);
}
BENCHMARK(BM_TemplatePlainCircles)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
