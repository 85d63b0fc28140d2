// The organizer's ranking tab and the spectators' ranking at 500 climbers, each paired with a plain
// list of the same rows (every row built, and built again on every change):
//  - BM_RankingTabCorrection / BM_RankingTabCorrectionPlain: one climber's corrected figures
//    reaching the tab's list (the lazy list rewrites the built row in place).
//  - BM_SpectatorFirstFrame / BM_SpectatorFirstFramePlain: the ranking of 500 laid out for its
//    first frame in a 420 x 800 view.
//  - BM_SpectatorUpdate / BM_SpectatorUpdatePlain: a live update in which two climbers change
//    places.
// Run: build/ci/bench/bench --benchmark_filter='RankingTab|Spectator'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QVBoxLayout>

#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

using namespace dorv;

namespace {

constexpr int kClimbers = 500;

QList<competitions::CompScore> scores() {
  QList<competitions::CompScore> rows;
  for (int i = 0; i < kClimbers; ++i) {
    competitions::CompScore s;
    s.uid = QStringLiteral("u%1").arg(i);
    s.name = QStringLiteral("Climber %1").arg(i);
    s.tops = 40 - i / 13;
    s.zones = 40 - i / 17;
    s.attemptsToTop = 40 + i;
    s.attemptsToZone = 40 + i / 2;
    rows.append(s);
  }
  return rows;
}

competitions::Leaderboard board() {
  competitions::Leaderboard b;
  b.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  for (int i = 0; i < kClimbers; ++i) {
    competitions::LeaderboardEntry e;
    e.uid = QStringLiteral("u%1").arg(i);
    e.name = QStringLiteral("Climber %1").arg(i);
    e.rank = i + 1;
    e.tops = 40 - i / 13;
    e.zones = 40 - i / 17;
    e.attemptsToTop = 40 + i;
    e.attemptsToZone = 40 + i / 2;
    b.entries.append(e);
  }
  return b;
}

// A shown 420 x 800 view holding `list`.
struct Host {
  Host() : scope(std::make_unique<platform::state::ProviderContainer>()) {
    scope.resize(420, 800);
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    scope.setChild(box);
    scope.show();
  }
  void hold(QWidget* list) {
    layout->addWidget(list);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  platform::state::ProviderScope scope;
  QVBoxLayout* layout;
};

// Every row built, now and on every change.
void plain(platform::ui::LazyList* list) {
  list->setCacheExtent(1'000'000);
  list->setOffscreenBuildsPerTurn(0);
}

void rankingTabCorrection(benchmark::State& state, bool isPlain) {
  Host host;
  auto* list = new competitions::RankingRowList([] { return new QWidget; }, {});
  if (isPlain) plain(list);
  QList<competitions::CompScore> rows = scores();
  list->setRows(rows, {}, true);
  host.hold(list);
  int i = 0;
  for (auto _ : state) {
    rows[3].attemptsToZone = 40 + (++i % 2);
    list->setRows(rows, {}, true);
    if (isPlain) list->rebuildAll();
    Host::settle();
  }
  state.counters["rowsBuilt"] = list->rowsBuilt();
}
void BM_RankingTabCorrection(benchmark::State& state) { rankingTabCorrection(state, false); }
void BM_RankingTabCorrectionPlain(benchmark::State& state) { rankingTabCorrection(state, true); }
BENCHMARK(BM_RankingTabCorrection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankingTabCorrectionPlain)->Unit(benchmark::kMillisecond);

void spectatorFirstFrame(benchmark::State& state, bool isPlain) {
  const competitions::Leaderboard b = board();
  Host host;
  for (auto _ : state) {
    auto* list = new competitions::LeaderboardRowList(QStringLiteral("u7"), 120);
    if (isPlain) plain(list);
    list->setBoard(b);
    host.hold(list);
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
}
void BM_SpectatorFirstFrame(benchmark::State& state) { spectatorFirstFrame(state, false); }
void BM_SpectatorFirstFramePlain(benchmark::State& state) { spectatorFirstFrame(state, true); }
BENCHMARK(BM_SpectatorFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectatorFirstFramePlain)->Unit(benchmark::kMillisecond)->Iterations(5);

void spectatorUpdate(benchmark::State& state, bool isPlain) {
  competitions::Leaderboard b = board();
  Host host;
  auto* list = new competitions::LeaderboardRowList(QStringLiteral("u7"), 120);
  if (isPlain) plain(list);
  list->setBoard(b);
  host.hold(list);
  for (auto _ : state) {
    b.entries.swapItemsAt(0, 1);
    b.updatedAt = b.updatedAt->addSecs(5);
    list->setBoard(b);
    if (isPlain) list->refreshAll();
    Host::settle();
  }
  state.counters["rowsBuilt"] = list->rowsBuilt();
}
void BM_SpectatorUpdate(benchmark::State& state) { spectatorUpdate(state, false); }
void BM_SpectatorUpdatePlain(benchmark::State& state) { spectatorUpdate(state, true); }
BENCHMARK(BM_SpectatorUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectatorUpdatePlain)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
