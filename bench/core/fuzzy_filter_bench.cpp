// fuzzyFilter over the route names of a large wall, as the route search runs it on each keystroke.
#include "core/utils/fuzzy_search.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

struct Route {
  QString name;
  QString grade;
  QString setter;
};

QList<Route> makeRoutes(int count) {
  // Each bounded() argument below must equal the length of its table: bounded(16) gives 0 to 15,
  // so a shorter table would be read past its end.
  static const char* words[] = {"Crimp", "Sloper", "Štefánik", "Blue", "Overhang", "Dyno", "Mantel", "Pinch",
                                "Roof",  "Arête",  "Traverse", "Jug",  "Pocket",   "Cruz", "Velký",  "Malý"};
  static const char* grades[] = {"5A", "5C+", "6A", "6B+", "6C", "7A", "7A+", "7B"};
  static const char* setters[] = {"Jana Nováková", "Peter Kováč", "Anna Müller", "Tomás Ruiz"};
  // The fixed seed repeats the same draws, so runs search the same routes.
  QRandomGenerator rng(42);
  QList<Route> routes;
  routes.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("%1 %2 %3")
                             .arg(QString::fromUtf8(words[rng.bounded(16)]), QString::fromUtf8(words[rng.bounded(16)]))
                             .arg(i);
    // Only the grades are plain ASCII; the accented words and setters need fromUtf8.
    routes.append({name, QString::fromLatin1(grades[rng.bounded(8)]), QString::fromUtf8(setters[rng.bounded(4)])});
  }
  return routes;
}

void BM_FuzzyFilter5000Routes(benchmark::State& state) {
  const QList<Route> routes = makeRoutes(5000);
  // "Sloper" is one of 16 words, drawn twice per name, so about 1 - (15/16)² = 12% of names, some
  // 600 of 5000, contain it.
  const QString query = QStringLiteral("slop");
  qsizetype kept = 0;
  for (auto _ : state) {
    const QList<Route> out = dorv::core::fuzzyFilter(routes, query, [](const Route& r) {
      return QStringList{r.name, r.grade, r.setter};
    });
    kept = out.size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["kept"] = double(kept);
  // Counts routes searched, not routes kept.
  state.SetItemsProcessed(state.iterations() * routes.size());
}
BENCHMARK(BM_FuzzyFilter5000Routes)->Unit(benchmark::kMillisecond);

}  // namespace
