// The wall route list's work per keystroke over the most routes it loads (500), with the wall's
// statistics counted:
//  - BM_RouteList_SearchKeystroke: chips, progress filter and the fuzzy search of the list, for
//    each prefix of a typed query.
//  - BM_RouteList_SortByPopularity: chips, progress filter and the popularity order.
//  - BM_RouteList_PlainSubstring: the reference, a case-insensitive substring test of the names
//    alone, for the same prefixes.
// Run: build/ci/bench/bench --benchmark_filter=RouteList
#include <benchmark/benchmark.h>

#include "features/walls/domain/route_list_pipeline.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

using namespace dorv;

namespace {

// Names are built from two of these words. Route 13 becomes "Cave Arete 13", because 13 % 10 is 3
// and 13 * 7 % 10 is 1.
const QStringList kWords = {"Crimp", "Arete", "Slab", "Cave", "Dyno", "Pinch", "Sloper", "Mantle", "Roof", "Traverse"};
const QString kTyped = QStringLiteral("crimp aret");

// Every value is derived from the index, so each benchmark that builds a World gets the same
// routes. Building it happens before the timed loop.
struct World {
  QList<routes::ClimbingRoute> routes;
  QList<platform::docdb::Map> stats;
  QHash<QString, routes::RouteStat> own;
  std::shared_ptr<const l10n::AppLocalizations> l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
  World() {
    for (int i = 0; i < walls::kRouteListMaxRoutes; ++i) {
      routes::ClimbingRoute r;
      r.id = QStringLiteral("r%1").arg(i);
      r.name = kWords[i % 10] + QLatin1Char(' ') + kWords[(i * 7) % 10] + QStringLiteral(" %1").arg(i);
      r.grade = QStringList{"5+", "6A", "6B+", "7A", "?"}[i % 5];
      r.creatorName = QStringLiteral("Setter %1").arg(i % 13);
      r.description = QStringLiteral("Start low, %1 to the top").arg(kWords[(i * 3) % 10].toLower());
      r.tags = {QStringList{"Crimp", "Sloper", "Previs", "Dynamické"}[i % 4]};
      r.allFeet = i % 3 == 0;
      r.order = i;
      // Creation times lie one hour apart from a fixed start. The sum is plain int arithmetic,
      // which fits for 500 routes but would overflow past about 107,000.
      r.createdAt = QDateTime::fromSecsSinceEpoch(1'760'000'000 + i * 3600, Qt::UTC);
      routes.append(r);
    }
    // Four records per route: r0 gets those with i = 0, 500, 1000 and 1500. The literal 500 has to
    // match the number of routes, or some records would name routes that do not exist.
    for (int i = 0; i < 2000; ++i)
      stats.append({{"routeId", QStringLiteral("r%1").arg(i % 500)}, {"sent", i % 3 == 0}, {"attempts", i % 7}});
    // Only every fourth route has a record of the user's own, 125 in all; the others are absent
    // from the hash.
    for (int i = 0; i < 500; i += 4)
      own[QStringLiteral("r%1").arg(i)] = routes::RouteStat{.routeId = QStringLiteral("r%1").arg(i), .attempts = 2};
  }
};

void BM_RouteList_SearchKeystroke(benchmark::State& state) {
  World w;
  // Counted once, outside the timed loop, so this result leaves out the counting that the
  // popularity benchmark repeats in each iteration.
  const walls::RouteActivity activity = walls::countRouteActivity(w.stats);
  const walls::RouteChipFilter chips{.excludedRules = {"campus"}};
  qsizetype shown = 0;
  int k = 1;
  for (auto _ : state) {
    // The prefix length cycles through 2, 3, up to 10 and then 1, so the reported time is a mean
    // over all ten lengths.
    const QString query = kTyped.left(1 + k++ % kTyped.size());
    QList<routes::ClimbingRoute> list = walls::applyTagFilter(w.routes, chips);
    list = walls::applyFilterModes(std::move(list), {walls::FilterMode::notSent}, w.own);
    list = walls::applySearch(list, query, *w.l);
    shown = list.size();
    benchmark::DoNotOptimize(activity);
  }
  // This is the result size for the last prefix run, so it depends on the iteration count.
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_RouteList_SearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_RouteList_SortByPopularity(benchmark::State& state) {
  World w;
  const walls::RouteChipFilter chips{.excludedRules = {"campus"}};
  for (auto _ : state) {
    const walls::RouteActivity activity = walls::countRouteActivity(w.stats);
    QList<routes::ClimbingRoute> list = walls::applyTagFilter(w.routes, chips);
    list = walls::applyFilterModes(std::move(list), {walls::FilterMode::notSent}, w.own);
    list = walls::applySortMode(std::move(list), walls::SortMode::mostPopular, activity, {});
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_RouteList_SortByPopularity)->Unit(benchmark::kMicrosecond);

void BM_RouteList_PlainSubstring(benchmark::State& state) {
  World w;
  qsizetype shown = 0;
  int k = 1;
  for (auto _ : state) {
    const QString query = kTyped.left(1 + k++ % kTyped.size());
    QList<routes::ClimbingRoute> list;
    // The words decide the hits: "c" finds 200 of 500 names and "cr" to "crimp " find 50. From
    // "crimp a" on there are none, since a name starting with "Crimp" goes on with "Crimp" again.
    for (const routes::ClimbingRoute& r : w.routes)
      if (r.name.contains(query, Qt::CaseInsensitive)) list.append(r);
    shown = list.size();
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_RouteList_PlainSubstring)->Unit(benchmark::kMicrosecond);

}  // namespace
