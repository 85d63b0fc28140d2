// The glossary search per keystroke over the shipped glossary: every prefix of a typed query, as
// the screen searches on each change of the field.
//  - BM_GlossarySearch_Keystrokes: "heel hok" typed letter by letter (the last word mistyped, so
//    the edit-distance tiers run).
//  - BM_GlossarySearch_NoMatch: a long query that matches nothing, the worst case of one keystroke.
//  - BM_GlossaryParse: reading the asset once.
// Run: build/dev/bench/bench --benchmark_filter=Glossary
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "features/glossary/domain/glossary.h"

using namespace dorv;

namespace {

// The asset beside this source (its path as the compiler saw it, relative to the build folder
// the benchmark runs in), or where DORV_GLOSSARY_FILE points.
QByteArray asset() {
  QString path = qEnvironmentVariable("DORV_GLOSSARY_FILE");
  if (path.isEmpty())
    path = QFileInfo(QStringLiteral(__FILE__))
               .absoluteDir()
               .filePath(QStringLiteral("../../assets/glossary/climbing_glossary.json"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("the glossary asset is not at %s", qPrintable(path));
  return file.readAll();
}

void BM_GlossarySearch_Keystrokes(benchmark::State& state) {
  const glossary::Glossary g = glossary::Glossary::parse(asset());
  const QString typed = QStringLiteral("heel hok");
  qint64 found = 0;
  for (auto _ : state)
    for (int n = 1; n <= typed.size(); ++n) found += g.search(typed.left(n)).size();
  state.counters["terms"] = double(g.terms().size());
  state.counters["keystrokes"] =
      benchmark::Counter(double(state.iterations()) * typed.size(), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GlossarySearch_Keystrokes);

void BM_GlossarySearch_NoMatch(benchmark::State& state) {
  const glossary::Glossary g = glossary::Glossary::parse(asset());
  const QString query = QStringLiteral("zqwxvbn");
  for (auto _ : state) benchmark::DoNotOptimize(g.search(query));
}
BENCHMARK(BM_GlossarySearch_NoMatch);

void BM_GlossaryParse(benchmark::State& state) {
  const QByteArray text = asset();
  for (auto _ : state) benchmark::DoNotOptimize(glossary::Glossary::parse(text));
}
BENCHMARK(BM_GlossaryParse);

}  // namespace
