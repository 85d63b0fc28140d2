// The generator screen's queue on a 200-hold template: from the template's arrival to its first
// ready route, and to all three queued routes, with the attempts on Qt's worker pool and the UI
// thread's event loop watched meanwhile (ui_max_gap_ms is its longest turn while the three entries
// generate). Paired with one generation of the same wall run directly on the calling thread.
//
//   build/ci/bench/bench --benchmark_filter='GeneratorQueue|GeneratorDirect'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

#include "features/generator/domain/route_generator.h"
#include "features/generator/presentation/screens/generator_screen_state.h"

namespace {

using namespace dorv::generator;

WallTemplate template200() {
  QRandomGenerator random(200);
  WallTemplate t;
  t.id = QStringLiteral("t200");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("Board");
  t.photoUrl = QStringLiteral("http://127.0.0.1:9/walls/w1/generator/1.jpg");
  t.photoW = 1536;
  t.photoH = 2048;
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

void BM_GeneratorQueueFirstRoute200(benchmark::State& state) {
  const WallTemplate tpl = template200();
  qint64 maxGapMs = 0, attempts = 0;
  double firstMs = 0, allMs = 0;
  for (auto _ : state) {
    GeneratorScreenState::Services services;
    services.executor = attemptsOnWorkers();
    services.settings = [] { return GeneratorSettings::recommended(); };
    services.randomSeed = 7;
    GeneratorScreenState queue(std::move(services));
    QEventLoop loop;
    QElapsedTimer clock, gap;
    std::optional<qint64> first;
    QObject::connect(&queue, &GeneratorScreenState::changed, [&] {
      const auto& entries = queue.entries();
      if (entries.isEmpty()) return;
      if (!first && !entries[0]->generating()) first = clock.nsecsElapsed();
      if (std::none_of(entries.begin(), entries.end(), [](const EntryPtr& e) { return e->generating(); })) loop.quit();
    });
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { maxGapMs = std::max(maxGapMs, gap.restart()); });
    clock.start();
    gap.start();
    ticker.start();
    queue.onTemplate(tpl);
    loop.exec();
    ticker.stop();
    allMs += clock.nsecsElapsed() / 1e6;
    firstMs += first.value_or(0) / 1e6;
    attempts += queue.attempts();
  }
  const double n = double(state.iterations());
  state.counters["first_ready_ms"] = firstMs / n;
  state.counters["three_ready_ms"] = allMs / n;
  state.counters["attempts"] = double(attempts) / n;
  state.counters["ui_max_gap_ms"] = double(maxGapMs);
}
BENCHMARK(BM_GeneratorQueueFirstRoute200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The reference: one generation of the same prepared wall on this thread.
void BM_GeneratorDirect200(benchmark::State& state) {
  const PreparedWall wall = PreparedWall::from(template200());
  dorv::core::RandomSource random(7);
  const GeneratorOptions options = GeneratorSettings::recommended().pick(random).second;
  qint64 seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RouteGenerator::generate(wall, options, seed++));
}
BENCHMARK(BM_GeneratorDirect200)->Unit(benchmark::kMillisecond);

}  // namespace
