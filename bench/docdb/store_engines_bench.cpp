// The server store on its two engines, paired in one run: a = PostgreSQL (a throwaway cluster in a
// temporary folder, Unix socket, fsync off as in the tests), b = SQLite (synchronous=FULL), over the
// same collection of 10,000 and 100,000 documents. Each iteration runs both in turn (A B A B ...)
// and reports their medians and the median ratio a/b (counters a_us, b_us, ratio). The work: an
// equality + order + limit 50 query, a count, a batch of 400 writes, and commit-to-listener: from
// the start of a commit to its arrival at the change feed of a second store on the same database
// (PostgreSQL: NOTIFY to the other store's connection; SQLite: the one store's own feed). Before
// timing, both engines must return the same documents, and the query's PostgreSQL plan must read
// the shape's index (printed once).
//
// Run: build/ci/bench/bench --benchmark_filter='EnginesPaired'
#include <benchmark/benchmark.h>
#include <poll.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/backend/server_store.h"
#include "tests/support/postgres_cluster.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using backend::Caller;
using backend::ServerStore;

namespace store_engines_bench {

// Document i belongs to wall i % 100, so each wall holds 100 of 10,000 documents or 1,000 of
// 100,000, enough to fill the limit of 50 at both sizes.
constexpr int kWalls = 100;

// Padding to seven digits (42 gives r0000042) makes the text order of the ids match their numeric
// order.
QString routeId(int i) { return QStringLiteral("r%1").arg(i, 7, 10, QLatin1Char('0')); }
// createdAt grows with i and does not repeat, so ordering by it has no ties that two engines could
// break differently.
Map routeData(int i) {
  return Map{{"wall", Value(QStringLiteral("w%1").arg(i % kWalls))},
             {"createdAt", Value(Timestamp{1'700'000'000'000'000 + qint64(i) * 1'000'000})},
             {"grade", Value(i % 17)}};
}
// For wall 3 of 10,000 documents the answer runs from i = 9903 down in steps of 100 to i = 5003.
Query equalityQuery(int wall) {
  return Query::collection("routes")
      .where("wall", "==", QStringLiteral("w%1").arg(wall))
      .orderBy("createdAt", Direction::Descending)
      .limit(50);
}
Query countQuery(int wall) { return Query::collection("routes").where("wall", "==", QStringLiteral("w%1").arg(wall)); }

// Keeps the order of the documents, so comparing two lists checks the sorting as well as the
// membership.
QStringList idsOf(const std::vector<Document>& docs) {
  QStringList out;
  for (const Document& d : docs) out << d.id();
  return out;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: with four samples, the third smallest.
double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Calls a and then b inside each iteration, so slow drift of the machine touches both. The ratio
// is taken per iteration and its median reported, which need not equal a_us / b_us. The library's
// own time column covers both calls together.
template <typename A, typename B>
void paired(benchmark::State& state, A a, B b) {
  std::vector<double> ta, tb, ratios;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    a();
    // One reading ends a and starts b, so no time between them goes uncounted.
    const qint64 mid = t.nsecsElapsed();
    b();
    const qint64 end = t.nsecsElapsed();
    ta.push_back(double(mid) / 1e3);
    tb.push_back(double(end - mid) / 1e3);
    // A b too short for the clock gives a ratio of 0 instead of a division by zero.
    ratios.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0);
  }
  state.counters["a_us"] = medianOf(ta);
  state.counters["b_us"] = medianOf(tb);
  state.counters["ratio"] = medianOf(ratios);
}

// The two engines filled with the same documents. Members are destroyed in reverse order, so the
// SQLite store goes before dir removes the folder holding its file.
struct Engines {
  QTemporaryDir dir;
  QString postgresLocation;
  std::unique_ptr<ServerStore> postgres, postgresOther, sqlite;
  Caller reader = Caller::user("bench");
  int documents = 0;

  bool open(int n, QString* whyNot) {
    documents = n;
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(whyNot);
    if (!cluster) return false;
    postgresLocation = cluster->newStoreLocation();
    postgres = std::make_unique<ServerStore>(postgresLocation);
    // A second store on the same location: commits made through the first reach it only by way of
    // the database, which is what CommitToListener times.
    postgresOther = std::make_unique<ServerStore>(postgresLocation);
    sqlite = std::make_unique<ServerStore>(dir.filePath("store.db"));
    QList<Write> batch;
    for (int i = 0; i < n; ++i) {
      batch << Write::set("routes/" + routeId(i), routeData(i));
      // The second condition sends the last, partly filled batch, which would otherwise never be
      // committed.
      if (batch.size() == kMaxBatchWrites || i == n - 1) {
        postgres->commit(Caller::backendService(), batch);
        sqlite->commit(Caller::backendService(), batch);
        batch.clear();
      }
    }
    // After a bulk load the planner's statistics may be stale or absent. ANALYZE refreshes them,
    // so the plan checked below rests on real row counts.
    cluster->exec(QStringLiteral("ANALYZE"));
    // Runs both query shapes once on either engine, so first-use work is done before the plan is
    // read and before anything is timed.
    for (ServerStore* s : {postgres.get(), sqlite.get()}) {
      s->runQuery(reader, equalityQuery(0));
      s->count(reader, countQuery(0));
    }
    const QString plan = postgres->queryPlan(equalityQuery(3)).join(QStringLiteral("\n  "));
    std::fprintf(stderr, "PostgreSQL plan at %d documents:\n  %s\n", n, plan.toUtf8().constData());
    // This is a test of the plan's text: an index scan, index-only scan or bitmap index scan
    // passes, while a sequential scan anywhere in the plan fails it.
    if (!plan.contains(QLatin1String("Index")) || plan.contains(QLatin1String("Seq Scan"))) {
      *whyNot = QStringLiteral("the PostgreSQL plan does not read the shape's index");
      return false;
    }
    return true;
  }
};

// The library may call a benchmark function several times while it looks for an iteration count,
// so each size is loaded once and kept until the process ends. A failed open is not stored, and
// the next call tries again. Writes made by one benchmark remain for the later ones.
Engines* engines(int n, QString* whyNot) {
  static std::map<int, std::unique_ptr<Engines>> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second.get();
  auto e = std::make_unique<Engines>();
  if (!e->open(n, whyNot)) return nullptr;
  return (made[n] = std::move(e)).get();
}

void BM_EnginesPaired_EqualityOrderLimit50(benchmark::State& state) {
  QString whyNot;
  Engines* e = engines(int(state.range(0)), &whyNot);
  if (!e) return state.SkipWithError(whyNot.toUtf8().constData());
  // Compares three walls before the timed loop, so the check costs no measured time.
  for (int wall : {0, 1, 57})
    if (idsOf(e->postgres->runQuery(e->reader, equalityQuery(wall)).documents) !=
        idsOf(e->sqlite->runQuery(e->reader, equalityQuery(wall)).documents))
      return state.SkipWithError("the engines disagree");
  // Each side has its own counter, but both advance once per iteration, so the engines are asked
  // for the same wall: 1, 2, up to 99, then 0.
  int a = 0, b = 0;
  paired(
      state,
      [&] { benchmark::DoNotOptimize(e->postgres->runQuery(e->reader, equalityQuery(++a % kWalls)).documents.data()); },
      [&] { benchmark::DoNotOptimize(e->sqlite->runQuery(e->reader, equalityQuery(++b % kWalls)).documents.data()); });
  // Describes the last query run, not a sum over the iterations.
  state.counters["rows_a"] = double(e->postgres->lastQueryStats().rowsRead);
}

void BM_EnginesPaired_Count(benchmark::State& state) {
  QString whyNot;
  Engines* e = engines(int(state.range(0)), &whyNot);
  if (!e) return state.SkipWithError(whyNot.toUtf8().constData());
  if (e->postgres->count(e->reader, countQuery(5)) != e->sqlite->count(e->reader, countQuery(5)))
    return state.SkipWithError("the engines disagree");
  int a = 0, b = 0;
  paired(
      state, [&] { benchmark::DoNotOptimize(e->postgres->count(e->reader, countQuery(++a % kWalls))); },
      [&] { benchmark::DoNotOptimize(e->sqlite->count(e->reader, countQuery(++b % kWalls))); });
}

// Rounds walk through the collection in steps of 400 and wrap: with 10,000 documents round 24
// starts at 9,600 and round 25 at 0 again. Incrementing changes the stored value every time, and
// grade is neither filtered nor ordered by, so the query benchmarks' answers stay the same.
QList<Write> batchOf400(int round, int documents) {
  const int base = (round * 400) % std::max(400, documents);
  QList<Write> writes;
  for (int i = 0; i < 400; ++i)
    writes << Write::update("routes/" + routeId((base + i) % documents), Map{{"grade", Value::increment(qint64(1))}});
  return writes;
}

// Building the 400 writes falls inside the timed call, equally on both sides.
void BM_EnginesPaired_Batch400(benchmark::State& state) {
  QString whyNot;
  Engines* e = engines(int(state.range(0)), &whyNot);
  if (!e) return state.SkipWithError(whyNot.toUtf8().constData());
  int a = 0, b = 0;
  paired(
      state,
      [&] { benchmark::DoNotOptimize(e->postgres->commit(Caller::backendService(), batchOf400(a++, e->documents))); },
      [&] { benchmark::DoNotOptimize(e->sqlite->commit(Caller::backendService(), batchOf400(b++, e->documents))); });
}

void BM_EnginesPaired_CommitToListener(benchmark::State& state) {
  QString whyNot;
  Engines* e = engines(int(state.range(0)), &whyNot);
  if (!e) return state.SkipWithError(whyNot.toUtf8().constData());
  int heardByOther = 0, heardLocally = 0;
  // A batch marked as a gap is not counted as an arrival.
  const quint64 remote = e->postgresOther->subscribe([&](const backend::ChangeBatch& b) { heardByOther += !b.gap; });
  const quint64 local = e->sqlite->subscribe([&](const backend::ChangeBatch&) { ++heardLocally; });
  e->postgres->remoteCommitSocket();
  const int socket = e->postgresOther->remoteCommitSocket();
  int a = 0, b = 0;
  bool lost = false;
  paired(
      state,
      [&] {
        // The target is set before the commit, so an arrival cannot slip in between unnoticed.
        const int wanted = heardByOther + 1;
        e->postgres->commit(Caller::backendService(), {Write::set("pings/p", Map{{"n", ++a}})});
        // The socket can become readable without the awaited batch, so the loop polls again until
        // the count moves. A poll that fails or stays silent for 10 seconds sets lost, which also
        // stops later iterations from waiting.
        while (heardByOther < wanted && !lost) {
          pollfd p{socket, POLLIN, 0};
          if (::poll(&p, 1, 10000) != 1) lost = true;
          e->postgresOther->takeRemoteCommits();
        }
      },
      [&] {
        e->sqlite->commit(Caller::backendService(), {Write::set("pings/p", Map{{"n", ++b}})});
      });
  // The callbacks refer to locals of this function while the stores live on in engines(), so they
  // must be removed before it returns.
  e->postgresOther->unsubscribe(remote);
  e->sqlite->unsubscribe(local);
  if (lost) state.SkipWithError("a commit did not reach the other store");
}

}  // namespace store_engines_bench

// The argument is the document count. Whichever benchmark first uses a size loads it, outside the
// timed loop.
BENCHMARK(store_engines_bench::BM_EnginesPaired_EqualityOrderLimit50)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(store_engines_bench::BM_EnginesPaired_Count)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(store_engines_bench::BM_EnginesPaired_Batch400)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(store_engines_bench::BM_EnginesPaired_CommitToListener)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);
