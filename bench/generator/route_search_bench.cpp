// The route search: RouteGenerator::generate per route on walls of 40, 200 and 800 holds (median
// and worst milliseconds over the seeds, operator-new calls per route), paired in the same run with
// what one attempt costs at least, every hand hold projected on the path once; and the
// generator screen's worst case, 160 generations on a wall where nothing can be built (a jump
// asked for, so every generation runs its four rounds), on one worker and on three at once.
//
//   build/ci/bench/bench --benchmark_filter='Generate|Hopeless'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/support/allocation_count.h"
#include "core/utils/random_source.h"
#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_generator.h"
#include "features/generator/domain/route_path.h"
#include "features/generator/domain/wall_template.h"
#include "features/generator/data/generator_settings.h"

namespace {

using namespace dorv::generator;

// A 4.2 m wall with a slab, a vertical and an overhang. `gapBelowTops` leaves the band below the
// top zone empty, so that no route can reach the tops.
WallTemplate wallOf(int holds, bool gapBelowTops = false) {
  dorv::core::RandomSource random(quint64(holds) * 31 + (gapBelowTops ? 1 : 0));
  WallTemplate t;
  t.photoW = 1536;
  t.photoH = 2048;
  t.bounds = {0.95, 0.6, 0.3, 0.05};
  t.sections = {WallSection{1.5, -10}, WallSection{1.5, 0}, WallSection{1.2, 30}};
  t.reach = ReachCircle{0.5, 0.55, 0.3};
  t.feet = ZoneLine{0.86, 0.86, false, true};
  t.top = ZoneLine{0.16, 0.16, false, true};
  t.startLo = ZoneLine{0.86, 0.86, false, true};
  t.startHi = ZoneLine{0.7, 0.7, false, true};
  for (int i = 0; i < holds; ++i) {
    double y = 0.07 + 0.88 * random.nextDouble();
    if (gapBelowTops && y > 0.16 && y < 0.6) y = 0.6 + 0.35 * random.nextDouble();
    t.holds.append(TemplateHold{0.05 + 0.9 * random.nextDouble(), y, HoldGrip(random.nextInt(3)), random.nextInt(3),
                                std::nullopt});
  }
  return t;
}

GeneratorOptions everyday() {
  GeneratorOptions o;
  o.level = 4;
  o.shape = RouteShape::arc;
  o.zone = true;
  return o;
}

void BM_Generate(benchmark::State& state) {
  const PreparedWall wall = PreparedWall::from(wallOf(int(state.range(0))));
  const GeneratorOptions options = everyday();
  std::vector<double> ms;
  quint64 allocations = 0;
  int routes = 0;
  qint64 seed = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    const quint64 before = dorv::bench::allocations();
    clock.start();
    const GeneratedRoute route = RouteGenerator::generate(wall, options, ++seed);
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    allocations += dorv::bench::allocations() - before;
    if (!route.failure) ++routes;
    benchmark::DoNotOptimize(route.score);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["allocs"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  state.counters["routes_%"] = 100.0 * routes / double(ms.size());
}
BENCHMARK(BM_Generate)->Arg(40)->Arg(200)->Arg(800)->ArgName("holds")->Unit(benchmark::kMillisecond);

// The reference: what one attempt costs at least, every hand hold projected on the path once.
void BM_GenerateReference(benchmark::State& state) {
  const PreparedWall wall = PreparedWall::from(wallOf(int(state.range(0))));
  dorv::core::RandomSource random(1);
  const RoutePath path = RoutePath::forWall(RouteShape::arc, wall, random, {});
  for (auto _ : state) {
    double sum = 0;
    for (const PreparedHold& h : wall.handHolds) sum += path.project(h.mx, h.my).t;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_GenerateReference)->Arg(40)->Arg(200)->Arg(800)->ArgName("holds")->Unit(benchmark::kMicrosecond);

// 160 generations per queued route, `range(0)` routes at once, each on a thread of its own.
void BM_GenerateHopeless160(benchmark::State& state) {
  const PreparedWall wall = PreparedWall::from(wallOf(200, true));
  GeneratorOptions options = everyday();
  options.dyno = true;
  const int workers = int(state.range(0));
  int failures = 0;
  const std::clock_t cpuBefore = std::clock();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::vector<int> failed(size_t(workers), 0);
    for (int w = 0; w < workers; ++w)
      threads.emplace_back([&, w] {
        for (int attempt = 0; attempt < 160; ++attempt)
          if (RouteGenerator::generate(wall, options, 1000 * w + attempt).failure) ++failed[size_t(w)];
      });
    for (std::thread& t : threads) t.join();
    for (int f : failed) failures += f;
  }
  state.counters["failed_%"] = 100.0 * failures / double(160 * workers * state.iterations());
  // The process's processor time over all threads: three workers that really run side by side
  // use three times one worker's, in about one worker's real time.
  state.counters["cpu_s"] = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC / double(state.iterations());
}
BENCHMARK(BM_GenerateHopeless160)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// How often a queued route of the recommended settings still ends in "cannot build" after its 160
// attempts (4 batches of 40) on a 48-hold template whose start and top areas lie on the right of
// the wall (a line drawn to the left or bulging left rarely reaches the top from the start): /0 keeps the shape drawn
// for the entry through all four batches, /1 draws another shape for each batch after one that could not build it (what
// the generator screen does). 120 entries per arm, the same grades, shapes and seeds in both, on
// four threads. Counters: failed_share, attempts per entry, and the failures of the entries whose
// first shape was a diagonal to the left or a reverse arc.
WallTemplate board48() {
  dorv::core::RandomSource random(48);
  WallTemplate t;
  t.photoW = 3000;
  t.photoH = 4000;
  t.bounds = {0.95, 0.55, 0.05};
  t.sections = {WallSection{1.8, 5}, WallSection{2.4, 30}};
  t.reach = ReachCircle{0.5, 0.55, 0.22};
  t.feet = ZoneLine{0.88, 0.88, false, true};
  // The start and the top drawn as areas on the right of the wall, where its problems begin and
  // end; the holds spread over the whole width.
  t.startArea = Polygon{0.72, 0.68, 0.95, 0.68, 0.95, 0.86, 0.72, 0.86};
  t.topArea = Polygon{0.78, 0.06, 0.96, 0.06, 0.96, 0.2, 0.78, 0.2};
  t.top = ZoneLine{0.14, 0.14, false, true};
  for (int i = 0; i < 48; ++i) {
    const int row = i / 6, col = i % 6;
    const double x = 0.1 + 0.15 * col + (row % 2 ? 0.07 : 0) + 0.04 * (random.nextDouble() - 0.5);
    const double y = 0.08 + 0.105 * row + 0.03 * (random.nextDouble() - 0.5);
    t.holds.append(TemplateHold{x, y, HoldGrip(random.nextInt(3)), random.nextInt(3), std::nullopt});
  }
  return t;
}

void BM_EntryFailures48(benchmark::State& state) {
  const bool redraw = state.range(0) != 0;
  const PreparedWall wall = PreparedWall::from(board48());
  const GeneratorSettings settings = GeneratorSettings::recommended();
  constexpr int kEntries = 120;
  struct Entry {
    GeneratorOptions options;
    qint64 seed = 0;
    RouteShape first = RouteShape::direct;
    bool failed = false;
    int attempts = 0;
  };
  for (auto _ : state) {
    std::vector<Entry> entries(kEntries);
    dorv::core::RandomSource draws(2026);
    for (Entry& e : entries) {
      e.options = settings.pick(draws).second;
      e.seed = qint64(draws.nextBits() & 0x7fffffffu);
      e.first = e.options.shape;
    }
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
      threads.emplace_back([&, w] {
        dorv::core::RandomSource shapes(quint64(77 + w));
        for (int i = next++; i < kEntries; i = next++) {
          Entry& e = entries[size_t(i)];
          bool done = false;
          for (int batch = 0; batch < 4 && !done; ++batch) {
            GenFailure last = GenFailure::cannotBuild;
            for (int attempt = 0; attempt < 40; ++attempt) {
              const GeneratedRoute route = RouteGenerator::generate(wall, e.options, e.seed);
              ++e.attempts;
              if (!route.failed() && !route.points.isEmpty()) {
                done = true;
                break;
              }
              if (route.failure == GenFailure::fewHolds) {
                batch = 4;
                break;
              }
              last = route.failure.value_or(GenFailure::cannotBuild);
              if (!(batch == 3 && attempt == 39)) e.seed = (e.seed * 31 + 7919) & 0x7fffffff;
            }
            if (!done && redraw && last == GenFailure::cannotBuild)
              e.options.shape = GeneratorSettings::redrawShape(e.options.shape, shapes);
          }
          e.failed = !done;
        }
      });
    for (std::thread& t : threads) t.join();
    int failed = 0, attempts = 0, hard = 0, hardFailed = 0;
    for (const Entry& e : entries) {
      failed += e.failed ? 1 : 0;
      attempts += e.attempts;
      if (e.first == RouteShape::diagonalLeft || e.first == RouteShape::reverseArc) {
        ++hard;
        hardFailed += e.failed ? 1 : 0;
      }
    }
    state.counters["failed_share"] = double(failed) / kEntries;
    state.counters["attempts"] = double(attempts) / kEntries;
    state.counters["diagonal_left_reverse_arc"] = hard;
    state.counters["of_them_failed"] = hardFailed;
  }
}
BENCHMARK(BM_EntryFailures48)->Arg(0)->Arg(1)->ArgName("redraw")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
