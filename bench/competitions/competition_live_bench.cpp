// The live scoring screen's heavier parts at the size of a big event:
//  - BM_SpreadCompetitionPins: 150 pins of a competition map spread apart at zoom 1, 2.5 and 6
//    (the map spreads only on a size or pin change and after an 8 % zoom step).
//  - BM_BuildBoulderTiles: 200 boulder tiles built and laid out in one column, as the boulder
//    list of a 200-boulder competition is when it is first shown.
// Run: build/ci/bench/bench --benchmark_filter='CompetitionPins|BoulderTiles'
#include <benchmark/benchmark.h>

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/walls/domain/wall_map_markers.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

using namespace dorv;

namespace {

void BM_SpreadCompetitionPins(benchmark::State& state) {
  const double scale = double(state.range(0)) / 10;
  QList<QPointF> spots;
  // Clustered like boulders along a few walls of a hall.
  for (int i = 0; i < 150; ++i) spots.append(QPointF(40 + (i % 15) * 22.0 + (i / 15) * 3.0, 60 + (i / 15) * 30.0));
  const QSizeF size(400, 420);
  for (auto _ : state) benchmark::DoNotOptimize(walls::spreadMarkers(spots, size, 28 / scale));
}
BENCHMARK(BM_SpreadCompetitionPins)->Arg(10)->Arg(25)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_BuildBoulderTiles(benchmark::State& state) {
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>());
  scope.resize(420, 800);
  for (auto _ : state) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (int i = 0; i < 200; ++i) {
      competitions::BoulderLiveTile::Inputs in;
      in.boulder.id = QStringLiteral("b%1").arg(i);
      in.boulder.name = QStringLiteral("Boulder %1").arg(i + 1);
      in.boulder.order = i;
      in.boulder.grade = QStringLiteral("6A");
      in.boulder.creatorName = QStringLiteral("Setter");
      in.boulder.tags = {QStringLiteral("crimps")};
      in.competitionId = QStringLiteral("c1");
      in.uid = QStringLiteral("u1");
      if (i % 3 == 0) {
        competitions::BoulderAttempt a;
        a.boulderId = in.boulder.id;
        a.failedAttempts = i % 5;
        in.stored = a;
      }
      layout->addWidget(new competitions::BoulderLiveTile(in, {}));
    }
    column->resize(420, column->sizeHint().height());
    layout->activate();
    benchmark::DoNotOptimize(column->sizeHint());
    delete column;
  }
}
BENCHMARK(BM_BuildBoulderTiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
