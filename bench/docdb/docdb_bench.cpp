// The server store and the client's cache against the same queries written by hand in SQLite, over
// one collection of 1,000, 10,000, 100,000 and 1,000,000 documents. Each benchmark runs both sides in
// turn within every iteration (A B A B ...), so that the machine's drift hits both alike, and reports
// their medians and the median of the pairwise ratios (counters a_us, b_us, ratio); before timing it
// checks that both sides return the same documents. The queries: equality + order + limit 50, a
// prefix range, a count, a batch of 400 writes, and the cache's equality query when the cache has
// never answered it (never_seen) and when it listened before (known). `rows` is what the cache read.
//
// Run: build/ci/bench/bench --benchmark_filter='Paired' (the 1,000,000 size takes a few minutes to set
// up; add /docs:100000 to the filter to skip it).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "platform/backend/server_store.h"
#include "platform/docdb/client/local_cache.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using backend::Caller;
using backend::QueryResult;
using backend::ServerStore;

namespace {

constexpr int kWalls = 100;
const QString kSentinel = QString::fromUtf8("\xef\xa3\xbf");

QString routeId(int i) { return QStringLiteral("r%1").arg(i, 7, 10, QLatin1Char('0')); }
QString wallOf(int i) { return QStringLiteral("w%1").arg(i % kWalls); }
qint64 createdOf(int i) { return 1'700'000'000'000'000 + qint64(i) * 1'000'000; }
QString nameOf(int i) { return QStringLiteral("Route %1").arg(i, 7, 10, QLatin1Char('0')); }
Map routeData(int i) {
  return Map{{"wall", Value(wallOf(i))},
             {"createdAt", Value(Timestamp{createdOf(i)})},
             {"name", Value(nameOf(i))},
             {"grade", Value(i % 17)}};
}

Query equalityQuery(int wall) {
  return Query::collection("routes")
      .where("wall", "==", QStringLiteral("w%1").arg(wall))
      .orderBy("createdAt", Direction::Descending)
      .limit(50);
}
// Names are "Route " and seven digits: the first five are shared by 100 routes.
QString prefixOf(int n, int documents) {
  return QStringLiteral("Route %1").arg(n % std::max(1, documents / 100), 5, 10, QLatin1Char('0'));
}
Query prefixQuery(const QString& prefix) {
  return Query::collection("routes")
      .where("name", ">=", prefix)
      .where("name", "<", prefix + kSentinel)
      .orderBy("name")
      .limit(50);
}

struct Fixture {
  int documents;
  QTemporaryDir dir;
  std::unique_ptr<ServerStore> store;
  std::unique_ptr<LocalCache> cache;
  sqlite3* db = nullptr;
  Caller reader = Caller::user("bench");
  int round = 0;

  explicit Fixture(int n) : documents(n) {
    store = std::make_unique<ServerStore>(dir.filePath("store.db"));
    sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &db);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec(
        "CREATE TABLE routes(id TEXT PRIMARY KEY, wall TEXT NOT NULL, created INTEGER NOT NULL, name TEXT NOT NULL, "
        "grade INTEGER NOT NULL)");
    exec("CREATE INDEX routes_wall_created ON routes(wall, created)");
    exec("CREATE INDEX routes_name ON routes(name)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO routes VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
    QList<Write> batch;
    exec("BEGIN");
    for (int i = 0; i < documents; ++i) {
      batch << Write::set("routes/" + routeId(i), routeData(i));
      if (batch.size() == kMaxBatchWrites || i == documents - 1) {
        store->commit(Caller::backendService(), batch);
        batch.clear();
      }
      const QByteArray idUtf8 = routeId(i).toUtf8(), wallUtf8 = wallOf(i).toUtf8(), nameUtf8 = nameOf(i).toUtf8();
      sqlite3_bind_text(insert, 1, idUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, wallUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 3, createdOf(i));
      sqlite3_bind_text(insert, 4, nameUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 5, i % 17);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    exec("COMMIT");
    sqlite3_finalize(insert);
    // The first run of each query shape creates its index; that is done outside the timings.
    store->runQuery(reader, equalityQuery(0));
    store->runQuery(reader, prefixQuery(prefixOf(0, documents)));
    store->count(reader, Query::collection("routes").where("wall", "==", "w0"));
  }
  ~Fixture() { sqlite3_close(db); }

  // The client's cache with the same documents, made when a cache benchmark first needs it.
  LocalCache& localCache() {
    if (cache) return *cache;
    cache = std::make_unique<LocalCache>(dir.filePath("client.cache"));
    std::vector<CachedDocument> chunk;
    for (int i = 0; i < documents; ++i) {
      const QString path = "routes/" + routeId(i);
      chunk.push_back(CachedDocument{path, Document{path, routeData(i), Timestamp{1}, Timestamp{1}}, Timestamp{1}});
      if (chunk.size() == 10'000 || i == documents - 1) {
        cache->putDocuments(chunk);
        chunk.clear();
      }
    }
    return *cache;
  }

  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

Fixture& fixture(int documents) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[documents];
  if (!f) {
    fixtures.clear();  // one size at a time: the largest holds gigabytes of files
    auto& made = fixtures[documents];
    made = std::make_unique<Fixture>(documents);
    return *made;
  }
  return *f;
}

// A prepared hand-written statement.
struct Plain {
  sqlite3_stmt* s = nullptr;
  Plain(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Plain() { sqlite3_finalize(s); }
  void text(int at, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(s, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  }
};

// What a hand-written reader builds from a row: the same fields the store decodes.
struct RouteRow {
  QString id, wall, name;
  qint64 created;
  int grade;
};

std::vector<RouteRow> readRows(sqlite3_stmt* s) {
  std::vector<RouteRow> rows;
  while (sqlite3_step(s) == SQLITE_ROW) {
    rows.push_back(RouteRow{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))),
                            sqlite3_column_int64(s, 2), sqlite3_column_int(s, 4)});
  }
  sqlite3_reset(s);
  return rows;
}

QStringList idsOf(const std::vector<Document>& docs) {
  QStringList out;
  for (const Document& d : docs) out << d.id();
  return out;
}
QStringList idsOf(const std::vector<RouteRow>& rows) {
  QStringList out;
  for (const RouteRow& r : rows) out << r.id;
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs a() and b() in turn every iteration and reports both medians and the median ratio a/b.
template <typename A, typename B>
void paired(benchmark::State& state, A a, B b) {
  std::vector<double> ta, tb, ratios;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    a();
    const qint64 mid = t.nsecsElapsed();
    b();
    const qint64 end = t.nsecsElapsed();
    ta.push_back(double(mid) / 1e3);
    tb.push_back(double(end - mid) / 1e3);
    ratios.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0);
  }
  state.counters["a_us"] = median(ta);
  state.counters["b_us"] = median(tb);
  state.counters["ratio"] = median(ratios);
}

const char* kEqualitySql =
    "SELECT id, wall, created, name, grade FROM routes WHERE wall = ? ORDER BY created DESC LIMIT 50";
const char* kPrefixSql =
    "SELECT id, wall, created, name, grade FROM routes WHERE name >= ? AND name < ? ORDER BY name LIMIT 50";

std::vector<RouteRow> plainEquality(Plain& p, int wall) {
  p.text(1, QStringLiteral("w%1").arg(wall));
  return readRows(p.s);
}
std::vector<RouteRow> plainPrefix(Plain& p, const QString& prefix) {
  p.text(1, prefix);
  p.text(2, prefix + kSentinel);
  return readRows(p.s);
}

// a: the server store, b: SQLite by hand.
void BM_Paired_StoreEqualityOrderLimit50(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  Plain p(f.db, kEqualitySql);
  for (int wall : {0, 1, 57}) {
    if (idsOf(f.store->runQuery(f.reader, equalityQuery(wall)).documents) != idsOf(plainEquality(p, wall))) {
      state.SkipWithError("the store and SQLite disagree");
      return;
    }
  }
  int wall = 0, other = 0;
  paired(
      state,
      [&] { benchmark::DoNotOptimize(f.store->runQuery(f.reader, equalityQuery(++wall % kWalls)).documents.data()); },
      [&] { benchmark::DoNotOptimize(plainEquality(p, ++other % kWalls).data()); });
}

void BM_Paired_StorePrefixRange(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  Plain p(f.db, kPrefixSql);
  for (int n : {0, 3}) {
    const QString prefix = prefixOf(n, f.documents);
    if (idsOf(f.store->runQuery(f.reader, prefixQuery(prefix)).documents) != idsOf(plainPrefix(p, prefix))) {
      state.SkipWithError("the store and SQLite disagree");
      return;
    }
  }
  int n = 0, m = 0;
  paired(
      state,
      [&] {
        benchmark::DoNotOptimize(f.store->runQuery(f.reader, prefixQuery(prefixOf(++n, f.documents))).documents.data());
      },
      [&] { benchmark::DoNotOptimize(plainPrefix(p, prefixOf(++m, f.documents)).data()); });
}

void BM_Paired_StoreCount(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  Plain p(f.db, "SELECT COUNT(*) FROM routes WHERE wall = ?");
  auto plainCount = [&](int wall) {
    p.text(1, QStringLiteral("w%1").arg(wall));
    sqlite3_step(p.s);
    const qint64 n = sqlite3_column_int64(p.s, 0);
    sqlite3_reset(p.s);
    return n;
  };
  auto storeCount = [&](int wall) {
    return f.store->count(f.reader, Query::collection("routes").where("wall", "==", QStringLiteral("w%1").arg(wall)));
  };
  if (storeCount(5) != plainCount(5)) {
    state.SkipWithError("the store and SQLite disagree");
    return;
  }
  int wall = 0, other = 0;
  paired(
      state, [&] { benchmark::DoNotOptimize(storeCount(++wall % kWalls)); },
      [&] { benchmark::DoNotOptimize(plainCount(++other % kWalls)); });
}

void BM_Paired_StoreBatch400(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  Plain p(f.db, "UPDATE routes SET grade = grade + 1 WHERE id = ?");
  int round = 0, other = 0;
  const int span = std::max(400, f.documents);
  paired(
      state,
      [&] {
        const int base = (round++ * 400) % span;
        QList<Write> writes;
        for (int i = 0; i < 400; ++i)
          writes << Write::update("routes/" + routeId((base + i) % f.documents),
                                  Map{{"grade", Value::increment(qint64(1))}});
        benchmark::DoNotOptimize(f.store->commit(Caller::backendService(), writes));
      },
      [&] {
        const int base = (other++ * 400) % span;
        f.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < 400; ++i) {
          p.text(1, routeId((base + i) % f.documents));
          sqlite3_step(p.s);
          sqlite3_reset(p.s);
        }
        f.exec("COMMIT");
      });
}

// a: the client's cache answering a query it has never answered (a new wall every time, no target),
// b: SQLite by hand.
void BM_Paired_CacheNeverSeenEqualityOrderLimit50(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  LocalCache& cache = f.localCache();
  Plain p(f.db, kEqualitySql);
  // The query shape's index is made by its first run, as the first listener of that shape would.
  for (int wall : {0, 1, 57}) {
    if (idsOf(cache.runQuery(equalityQuery(wall), {}, 0).documents) != idsOf(plainEquality(p, wall))) {
      state.SkipWithError("the cache and SQLite disagree");
      return;
    }
  }
  int wall = 0, other = 0;
  qint64 rows = 0;
  paired(
      state,
      [&] {
        benchmark::DoNotOptimize(cache.runQuery(equalityQuery(++wall % kWalls), {}, 0).documents.data());
        rows = std::max(rows, cache.lastQueryRowsRead());
      },
      [&] { benchmark::DoNotOptimize(plainEquality(p, ++other % kWalls).data()); });
  state.counters["rows"] = double(rows);
}

// The same query after it listened before: the cache remembers its members.
void BM_Paired_CacheKnownEqualityOrderLimit50(benchmark::State& state) {
  Fixture& f = fixture(int(state.range(0)));
  LocalCache& cache = f.localCache();
  Plain p(f.db, kEqualitySql);
  for (int wall = 0; wall < kWalls; ++wall) {
    const QStringList members = [&] {
      QStringList out;
      for (const RouteRow& r : plainEquality(p, wall)) out << "routes/" + r.id;
      return out;
    }();
    cache.resetTarget(equalityQuery(wall).canonicalId(), members);
  }
  for (int wall : {0, 1, 57}) {
    const CachedQueryResult r = cache.runQuery(equalityQuery(wall), {}, 0);
    if (!r.targetKnown || idsOf(r.documents) != idsOf(plainEquality(p, wall))) {
      state.SkipWithError("the cache and SQLite disagree");
      return;
    }
  }
  int wall = 0, other = 0;
  qint64 rows = 0;
  paired(
      state,
      [&] {
        benchmark::DoNotOptimize(cache.runQuery(equalityQuery(++wall % kWalls), {}, 0).documents.data());
        rows = std::max(rows, cache.lastQueryRowsRead());
      },
      [&] { benchmark::DoNotOptimize(plainEquality(p, ++other % kWalls).data()); });
  state.counters["rows"] = double(rows);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"docs"});
  for (int n : {1'000, 10'000, 100'000, 1'000'000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Paired_StoreEqualityOrderLimit50)->Apply(sizes);
BENCHMARK(BM_Paired_StorePrefixRange)->Apply(sizes);
BENCHMARK(BM_Paired_StoreCount)->Apply(sizes);
BENCHMARK(BM_Paired_StoreBatch400)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_Paired_CacheNeverSeenEqualityOrderLimit50)->Apply(sizes);
BENCHMARK(BM_Paired_CacheKnownEqualityOrderLimit50)->Apply(sizes);
