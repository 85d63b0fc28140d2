// The drawing pad's corridor: one rebuild over a stroke 3 m long, sampled as a drag brings it (a
// sample every 0.4 % of the photo's height, wavering sideways), on a template taken with a normal
// and with a wide lens. The pad rebuilds at most once a paint, so a rebuild is what one frame
// spends on the corridor: frame_share is its wall time over a 60 Hz frame (16.7 ms). Paired with
// the thinning of the same stroke to 3 cm alone, which every rebuild does first.
//
//   build/ci/bench/bench --benchmark_filter='DrawingBand|DrawingThin'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cmath>

#include "core/utils/random_source.h"
#include "features/generator/data/generator_settings.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/screens/drawing_pad.h"

namespace {

using namespace dorv::generator;

constexpr double kFrameMs = 1000.0 / 60.0;

WallTemplate drawingTemplate(bool wideLens) {
  QRandomGenerator random(31);
  WallTemplate t;
  t.id = QStringLiteral("tdraw");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("Board");
  t.photoW = 1536;
  t.photoH = 2048;
  t.wideLens = wideLens;
  t.bounds = {0.95, 0.6, 0.05};
  t.sections = {WallSection{1.8, 10}, WallSection{2.2, 35}};
  t.feet = ZoneLine{0.84, 0.86, false, true};
  t.top = ZoneLine{0.18, 0.18, false, true};
  t.startLo = ZoneLine{0.82, 0.82, false, true};
  t.startHi = ZoneLine{0.62, 0.62, false, true};
  for (int i = 0; i < 200; ++i)
    t.holds.append(TemplateHold{0.04 + 0.92 * random.generateDouble(), 0.04 + 0.92 * random.generateDouble(),
                                HoldGrip(i % 3), i % 3, std::nullopt});
  return t;
}

double strokeMeters(const QList<QPointF>& metres) {
  double length = 0;
  for (qsizetype i = 1; i < metres.size(); ++i) {
    const QPointF step = metres[i] - metres[i - 1];
    length += std::hypot(step.x(), step.y());
  }
  return length;
}

// Up from the start zone, in photo fractions, until the thinned stroke is 3 m long.
QList<QPointF> dragSamples(const WallGeometry& geometry) {
  QList<QPointF> samples;
  for (double y = 0.80; y >= 0 && strokeMeters(drawnMeters(geometry, samples)) < 3.0; y -= 0.004)
    samples.append(QPointF(0.5 + 0.12 * std::sin(y * 18.0), y));
  return samples;
}

struct Drawing {
  explicit Drawing(bool wideLens)
      : tpl(drawingTemplate(wideLens)), geometry(tpl), wall(PreparedWall::from(tpl)), samples(dragSamples(geometry)) {
    dorv::core::RandomSource random(7);
    options = GeneratorSettings::recommended().pick(random).second;
  }
  WallTemplate tpl;
  WallGeometry geometry;
  PreparedWall wall;
  GeneratorOptions options;
  QList<QPointF> samples;
};

void BM_DrawingBandRebuild(benchmark::State& state) {
  const Drawing d(state.range(0) != 0);
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    auto band = drawnBand(d.geometry, d.wall, d.options, d.samples);
    benchmark::DoNotOptimize(band);
  }
  const double perRebuildMs = clock.nsecsElapsed() / 1e6 / double(state.iterations());
  const QList<QPointF> metres = drawnMeters(d.geometry, d.samples);
  state.counters["samples"] = double(d.samples.size());
  state.counters["kept_points"] = double(metres.size());
  state.counters["stroke_m"] = strokeMeters(metres);
  state.counters["frame_share"] = perRebuildMs / kFrameMs;
}
BENCHMARK(BM_DrawingBandRebuild)->ArgName("wideLens")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: the thinning alone.
void BM_DrawingThin(benchmark::State& state) {
  const Drawing d(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(drawnMeters(d.geometry, d.samples));
}
BENCHMARK(BM_DrawingThin)->ArgName("wideLens")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
