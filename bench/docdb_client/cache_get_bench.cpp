// The client's cache end to end: get(Source::Cache) of an equality + order + limit-50 query through
// the database client (a: from the call to the snapshot in hand, the cache on its own thread as in
// the program), paired in every iteration with the same query written by hand in SQLite over a
// table of the same items (b: prepare once, bind, step, build the rows), at 10,000 and 100,000
// documents. Reported: both medians with min and max, and the median ratio a/b.
//
// BM_ResultFreePaired: how long the calling thread is held when a get result of 100,000 documents
// goes (a: the snapshot dropped; a large one is handed to a pool thread) against freeing the same
// documents where they are (b: a vector of the same document snapshots), paired per iteration.
//
// Run: build/ci/bench/bench --benchmark_filter='CacheGetPaired|ResultFreePaired'
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <vector>

#include "bench/support/bench_tokens.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;

namespace cache_get_bench {

// Item i belongs to group i % 50, which gives 200 items per group at 10,000 documents and 2,000 at
// 100,000, so a page of 50 is always full.
constexpr int kGroups = 50;

// Six digits cover the largest index used, 99,999, and keep text order equal to numeric order.
QString itemId(int i) { return QStringLiteral("d%1").arg(i, 6, 10, QLatin1Char('0')); }

// Runs a task to its end from ordinary code by turning this thread's event loop. The loop polls
// without sleeping, so waking up adds no delay to the measured time.
template <typename T>
T await(async::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  // The task and pointers are passed as parameters because a coroutine keeps those in its frame.
  // Captures would live in the lambda object, which is gone after this statement while the
  // coroutine may still be suspended.
  auto run = [](async::Task<T> t, std::optional<T>* value, bool* finished) -> async::Task<void> {
    try {
      *value = co_await t;
    } catch (...) {
    }
    *finished = true;
  }(std::move(task), &out, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return std::move(*out);
}

// One decoded result of the hand-written query, so that side also pays for building its strings.
struct Row {
  QString id;
  qint64 group, n;
  QString name;
};

// With an even count this is the upper middle value: the sixth smallest of ten.
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The setup fills the server, has the client read everything into its cache, and writes the same
// items to a plain SQLite table. Only then does the timed loop start.
void BM_CacheGetPaired_EqualityOrderLimit50(benchmark::State& state) {
  const int documents = int(state.range(0));
  QTemporaryDir dir;
  // The server, the client, and the client's cache holding every item.
  backend::AccessRules rules = backend::AccessRules::defaults();
  // Filled here directly, before the server takes ownership of the store.
  auto store = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), rules);
  {
    QList<Write> batch;
    for (int i = 0; i < documents; ++i) {
      batch << Write::set(QStringLiteral("items/") + itemId(i),
                          Map{{"group", i % kGroups}, {"n", i}, {"name", QStringLiteral("Item %1").arg(i)}});
      if (batch.size() == kMaxBatchWrites || i == documents - 1) {
        store->commit(backend::Caller::backendService(), batch);
        batch.clear();
      }
    }
  }
  // The caller's id is whatever follows the first six characters of the token.
  backend::InProcessServer server(std::move(store), [](const QString& token) -> std::optional<backend::Caller> {
    return backend::Caller::user(token.mid(6));
  });
  dorv::bench::BenchTokens tokens(QStringLiteral("alice"));
  backend::InProcessTransport transport(server);
  DatabaseSettings settings;
  settings.cacheFile = dir.filePath("client.cache");
  settings.transport = &transport;
  settings.tokenSource = &tokens;
  // Declared after the transport and token source whose addresses it was given, so it is destroyed
  // before them.
  Database db(settings);
  auto page = [&](int group) { return db.collection("items").where("group", "==", group).orderBy("n").limit(50); };
  // Reading the whole collection from the server is what brings every item into the cache. The
  // size check stops the run if the answer is incomplete.
  if (int(await(db.collection("items").get(Source::Server)).size()) != documents)
    return state.SkipWithError("the cache was not filled");
  // An untimed first read, so the costs of first use stay out of the loop.
  await(page(0).get(Source::Cache));

  // The hand-written reference.
  sqlite3* plain = nullptr;
  sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &plain);
  sqlite3_exec(plain, "CREATE TABLE items(id TEXT PRIMARY KEY, grp INTEGER, n INTEGER, name TEXT)", nullptr, nullptr,
               nullptr);
  // With grp first and n second, SQLite can go straight to a group and read it already in order,
  // stopping after 50 rows without a sort.
  sqlite3_exec(plain, "CREATE INDEX items_grp_n ON items(grp, n)", nullptr, nullptr, nullptr);
  // One transaction for all rows. Otherwise each INSERT would commit on its own, up to 100,000
  // times.
  sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(plain, "INSERT INTO items VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
  for (int i = 0; i < documents; ++i) {
    const QByteArray id = itemId(i).toUtf8(), name = QStringLiteral("Item %1").arg(i).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
    // lifetime of the byte array.
    sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, i % kGroups);
    sqlite3_bind_int(insert, 3, i);
    sqlite3_bind_text(insert, 4, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
  // Prepared once outside the loop, so parsing and planning the SQL are not part of b.
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(plain, "SELECT id, grp, n, name FROM items WHERE grp = ? ORDER BY n LIMIT 50", -1, &select,
                     nullptr);

  std::vector<double> ta, tb, ratios;
  int k = 0;
  bool same = true;
  for (auto _ : state) {
    // 7 and 50 share no factor, so the groups run 0, 7, 14, up to 49, then 6, and all 50 are
    // visited before one repeats.
    const int group = (k++ * 7) % kGroups;
    QElapsedTimer t;
    t.start();
    // Lives until the end of the iteration, so freeing the snapshot falls in neither measurement.
    const QuerySnapshot snapshot = await(page(group).get(Source::Cache));
    const qint64 mid = t.nsecsElapsed();
    std::vector<Row> rows;
    sqlite3_bind_int(select, 1, group);
    // The text pointers hold only until the next step or reset, so fromUtf8 copies them into the
    // row at once.
    while (sqlite3_step(select) == SQLITE_ROW)
      rows.push_back(Row{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))),
                         sqlite3_column_int64(select, 1), sqlite3_column_int64(select, 2),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)))});
    // A statement must be reset before it can be bound again, so this is counted as part of each
    // query.
    sqlite3_reset(select);
    const qint64 end = t.nsecsElapsed();
    // Checked after the clock is read. It compares the row count and the first id, not every row.
    same = same && size_t(snapshot.size()) == rows.size() && !rows.empty() && snapshot.docs()[0].id() == rows[0].id;
    ta.push_back(double(mid) / 1e3);
    tb.push_back(double(end - mid) / 1e3);
    // The floor of 0.001 microseconds, one nanosecond, avoids a division by zero.
    ratios.push_back(ta.back() / std::max(tb.back(), 1e-3));
  }
  // Statements must be finalized first, since sqlite3_close refuses to close a connection that
  // still has any.
  sqlite3_finalize(select);
  sqlite3_close(plain);
  if (!same) return state.SkipWithError("the two sides read different documents");
  state.counters["a_us"] = medianOf(ta);
  state.counters["a_min"] = *std::min_element(ta.begin(), ta.end());
  state.counters["a_max"] = *std::max_element(ta.begin(), ta.end());
  state.counters["b_us"] = medianOf(tb);
  state.counters["b_min"] = *std::min_element(tb.begin(), tb.end());
  state.counters["b_max"] = *std::max_element(tb.begin(), tb.end());
  state.counters["ratio"] = medianOf(ratios);
}

// Builds the documents in memory with no store involved. Each call makes its own strings and maps,
// so the two lists compared below do not merely share one set of data.
std::vector<DocumentSnapshot> documentsOf(int count) {
  std::vector<DocumentSnapshot> docs;
  docs.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("items/") + itemId(i);
    docs.emplace_back(
        path,
        LocalDocument{
            Document{path, Map{{"group", i % kGroups}, {"n", i}, {"name", QStringLiteral("Item %1").arg(i)}}, {}, {}},
            false, nullptr},
        true);
  }
  return docs;
}

// Both results are built before the timer starts. Holding them in optionals lets reset() destroy
// each at an exact point.
void BM_ResultFreePaired_HundredThousand(benchmark::State& state) {
  std::vector<double> ta, tb, ratios;
  for (auto _ : state) {
    std::optional<QuerySnapshot> result(QuerySnapshot(QuerySnapshot::DocumentList(documentsOf(100'000)), {}, {}));
    std::optional<std::vector<DocumentSnapshot>> plain(documentsOf(100'000));
    QElapsedTimer t;
    t.start();
    result.reset();
    const qint64 mid = t.nsecsElapsed();
    plain.reset();
    const qint64 end = t.nsecsElapsed();
    // Waits, outside the timing, for pool work to finish, so freeing left over from this iteration
    // cannot disturb the next.
    QThreadPool::globalInstance()->waitForDone();
    ta.push_back(double(mid) / 1e6);
    tb.push_back(double(end - mid) / 1e6);
    ratios.push_back(ta.back() / std::max(tb.back(), 1e-6));
  }
  state.counters["a_ms"] = medianOf(ta);
  state.counters["a_min"] = *std::min_element(ta.begin(), ta.end());
  state.counters["a_max"] = *std::max_element(ta.begin(), ta.end());
  state.counters["b_ms"] = medianOf(tb);
  state.counters["b_min"] = *std::min_element(tb.begin(), tb.end());
  state.counters["b_max"] = *std::max_element(tb.begin(), tb.end());
  state.counters["ratio"] = medianOf(ratios);
}

}  // namespace cache_get_bench

// Each iteration builds 200,000 documents, so the count is fixed at a low number.
BENCHMARK(cache_get_bench::BM_ResultFreePaired_HundredThousand)->Iterations(10)->Unit(benchmark::kMillisecond);

// A fixed count spares the library its search for one, which would repeat the long setup. 1,000
// iterations read each of the 50 groups 20 times.
BENCHMARK(cache_get_bench::BM_CacheGetPaired_EqualityOrderLimit50)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgNames({"docs"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
