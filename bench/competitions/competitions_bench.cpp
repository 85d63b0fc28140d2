// The competition ranking at the size of a big event, and the live leaderboard behind it:
//  - BM_RankClimbers: 500 climbers x 40 boulders of results ranked and numbered with shared
//    places, as the device's fallback and the backend's trigger both do.
//  - BM_LeaderboardTrigger: one climber's scorecard write in a competition of 500 scorecards and
//    40 boulders (not timed), then the step that rebuilds the live document (timed: the fake clock
//    runs the trigger at once), which keeps the climbers' totals and reads again only the changed
//    scorecard; the live document reaches a listener of the store once per step.
//  - BM_LeaderboardFullRebuild, its reference: the same write, then the ranking rebuilt from all
//    500 stored scorecards.
// Run: build/ci/bench/bench --benchmark_filter='RankClimbers|Leaderboard'
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>

#include "features/competitions/backend/leaderboard_trigger.h"
#include "features/competitions/domain/ranking.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/write.h"

using namespace dorv;

namespace {

namespace docdb = platform::docdb;
using competitions::BoulderAttempt;

constexpr int kClimbers = 500;
constexpr int kBoulders = 40;

// A spread of results: some boulders untried, some tried, zoned or topped after a few tries.
BoulderAttempt resultOf(int climber, int boulder) {
  BoulderAttempt a;
  a.climberUid = QStringLiteral("c%1").arg(climber);
  a.climberName = QStringLiteral("Climber %1").arg(climber);
  a.boulderId = QStringLiteral("b%1").arg(boulder);
  const int kind = (climber * 7 + boulder * 13) % 5;
  a.failedAttempts = (climber + boulder) % 6;
  if (kind >= 2) {
    a.zoneAttempts = 1;
    a.attemptsToZone = 1 + a.failedAttempts / 2;
  }
  if (kind >= 3) {
    a.tops = 1;
    a.attemptsToTop = a.failedAttempts + 1;
  }
  return a;
}

docdb::Map resultMap(const BoulderAttempt& a) {
  docdb::Map m{{"f", a.failedAttempts}, {"z", a.zoneAttempts}, {"t", a.tops}};
  if (a.attemptsToZone) m.insert("az", *a.attemptsToZone);
  if (a.attemptsToTop) m.insert("at", *a.attemptsToTop);
  return m;
}

void BM_RankClimbers(benchmark::State& state) {
  QList<BoulderAttempt> attempts;
  for (int c = 0; c < kClimbers; ++c)
    for (int b = 0; b < kBoulders; ++b) attempts.append(resultOf(c, b));
  for (auto _ : state) {
    const QList<competitions::CompScore> ranking = competitions::rankClimbers(attempts);
    const QList<int> places = competitions::sharedRanks(ranking);
    benchmark::DoNotOptimize(places.data());
  }
  state.counters["climbers"] = kClimbers;
  state.counters["results"] = double(attempts.size());
}
BENCHMARK(BM_RankClimbers)->Unit(benchmark::kMillisecond);

// A store with one running competition of kBoulders boulders and kClimbers scorecards.
struct BigCompetition {
  explicit BigCompetition(bool withTriggers)
      : store(dir.filePath(QStringLiteral("store.db")), platform::backend::AccessRules(),
              [this] { return docdb::Timestamp::fromDateTime(fake.now()); }) {
    if (withTriggers) competitions::addCompetitionTriggers(store, &fake);
    QList<docdb::Write> seed{docdb::Write::set("competitions/c1", {{"status", "running"}, {"scoringVersion", 2}})};
    for (int b = 0; b < kBoulders; ++b)
      seed.append(docdb::Write::set(QStringLiteral("competitions/c1/boulders/b%1").arg(b), {{"order", b}}));
    store.commit(backend, seed);
    for (int c = 0; c < kClimbers; ++c) {
      docdb::Map results;
      for (int b = 0; b < kBoulders; ++b) results.insert(QStringLiteral("b%1").arg(b), resultMap(resultOf(c, b)));
      store.commit(backend, {docdb::Write::set(QStringLiteral("competitions/c1/scorecards/c%1").arg(c),
                                               {{"uid", QStringLiteral("c%1").arg(c)},
                                                {"climberName", QStringLiteral("Climber %1").arg(c)},
                                                {"results", results}})});
    }
    fake.advance(std::chrono::seconds(5));
  }
  // One climber's new result on the first boulder.
  void correct(int i) {
    store.commit(backend, {docdb::Write::update(QStringLiteral("competitions/c1/scorecards/c%1").arg(i % kClimbers),
                                                {{"results.b0", resultMap(resultOf(i, 3))}})});
  }

  QTemporaryDir dir;
  platform::async::FakeScheduler fake{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 1), Qt::UTC)};
  platform::backend::ServerStore store;
  const platform::backend::Caller backend = platform::backend::Caller::backendService();
};

void BM_LeaderboardTrigger(benchmark::State& state) {
  BigCompetition comp(true);
  int rebuilt = 0;
  const quint64 listening = comp.store.subscribe([&rebuilt](const platform::backend::ChangeBatch& batch) {
    for (const auto& change : batch.changes)
      if (change.path.endsWith(QStringLiteral("/leaderboard/live"))) ++rebuilt;
  });
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int before = rebuilt;
    comp.correct(++i);
    state.ResumeTiming();
    comp.fake.advance(std::chrono::seconds(5));  // the step: the trigger's run on the server's thread
    if (rebuilt != before + 1) state.SkipWithError("the live leaderboard was not rebuilt once");
  }
  comp.store.unsubscribe(listening);
  state.counters["scorecards"] = kClimbers;
}
BENCHMARK(BM_LeaderboardTrigger)->Unit(benchmark::kMillisecond);

// The reference of BM_LeaderboardTrigger: the same write, then the ranking rebuilt from every
// stored scorecard.
void BM_LeaderboardFullRebuild(benchmark::State& state) {
  BigCompetition comp(false);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    comp.correct(++i);
    state.ResumeTiming();
    competitions::rebuildLiveLeaderboard(QStringLiteral("c1"), comp.store);
  }
  state.counters["scorecards"] = kClimbers;
}
BENCHMARK(BM_LeaderboardFullRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
