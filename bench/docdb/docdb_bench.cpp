// The server store against the same queries written by hand in SQLite, on one 100,000-document
// collection in the same run: equality + order + limit 50, a prefix range, a batch of 400 writes and a
// count. Run with --benchmark_filter='Store|Sqlite' --benchmark_repetitions=9 and compare the medians pairwise
// (BM_Store_X against BM_Sqlite_X).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "platform/backend/server_store.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using backend::Caller;
using backend::QueryResult;
using backend::ServerStore;

namespace {

constexpr int kDocuments = 100'000;
constexpr int kWalls = 100;
const QString kSentinel = QString::fromUtf8("\xef\xa3\xbf");

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<ServerStore> store;
  sqlite3* db = nullptr;
  Caller reader = Caller::user("bench");
  int round = 0;

  Fixture() {
    store = std::make_unique<ServerStore>(dir.filePath("store.db"));
    sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &db);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE routes(id TEXT PRIMARY KEY, wall TEXT NOT NULL, created INTEGER NOT NULL, name TEXT NOT NULL, "
         "grade INTEGER NOT NULL)");
    exec("CREATE INDEX routes_wall_created ON routes(wall, created)");
    exec("CREATE INDEX routes_name ON routes(name)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO routes VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
    QList<Write> batch;
    exec("BEGIN");
    for (int i = 0; i < kDocuments; ++i) {
      const QString id = QStringLiteral("r%1").arg(i, 6, 10, QLatin1Char('0'));
      const QString wall = QStringLiteral("w%1").arg(i % kWalls);
      const qint64 created = 1'700'000'000'000'000 + qint64(i) * 1'000'000;
      const QString name = QStringLiteral("Route %1").arg(i, 5, 10, QLatin1Char('0'));
      const int grade = i % 17;
      batch << Write::set("routes/" + id, Map{{"wall", Value(wall)},
                                              {"createdAt", Value(Timestamp{created})},
                                              {"name", Value(name)},
                                              {"grade", Value(grade)}});
      if (batch.size() == kMaxBatchWrites) {
        store->commit(Caller::backendService(), batch);
        batch.clear();
      }
      const QByteArray idUtf8 = id.toUtf8(), wallUtf8 = wall.toUtf8(), nameUtf8 = name.toUtf8();
      sqlite3_bind_text(insert, 1, idUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, wallUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 3, created);
      sqlite3_bind_text(insert, 4, nameUtf8.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 5, grade);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    exec("COMMIT");
    sqlite3_finalize(insert);
    // The first run of each query shape creates its index; do that outside the timings.
    store->runQuery(reader, equalityQuery(0));
    store->runQuery(reader, prefixQuery(0));
    store->count(reader, Query::collection("routes").where("wall", "==", "w0"));
  }
  ~Fixture() { sqlite3_close(db); }

  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  static Query equalityQuery(int wall) {
    return Query::collection("routes")
        .where("wall", "==", QStringLiteral("w%1").arg(wall))
        .orderBy("createdAt", Direction::Descending)
        .limit(50);
  }
  static Query prefixQuery(int n) {
    const QString prefix = QStringLiteral("Route %1").arg(n % 1000, 3, 10, QLatin1Char('0'));
    return Query::collection("routes").where("name", ">=", prefix).where("name", "<", prefix + kSentinel).orderBy("name").limit(50);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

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

void BM_Store_EqualityOrderLimit50(benchmark::State& state) {
  Fixture& f = fixture();
  int wall = 0;
  for (auto _ : state) {
    QueryResult r = f.store->runQuery(f.reader, Fixture::equalityQuery(++wall % kWalls));
    benchmark::DoNotOptimize(r.documents.data());
  }
}

void BM_Sqlite_EqualityOrderLimit50(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(f.db, "SELECT id, wall, created, name, grade FROM routes WHERE wall = ? ORDER BY created DESC LIMIT 50",
                     -1, &s, nullptr);
  int wall = 0;
  for (auto _ : state) {
    const QByteArray w = QStringLiteral("w%1").arg(++wall % kWalls).toUtf8();
    sqlite3_bind_text(s, 1, w.constData(), -1, SQLITE_TRANSIENT);
    std::vector<RouteRow> rows = readRows(s);
    benchmark::DoNotOptimize(rows.data());
  }
  sqlite3_finalize(s);
}

void BM_Store_PrefixRange(benchmark::State& state) {
  Fixture& f = fixture();
  int n = 0;
  for (auto _ : state) {
    QueryResult r = f.store->runQuery(f.reader, Fixture::prefixQuery(++n));
    benchmark::DoNotOptimize(r.documents.data());
  }
}

void BM_Sqlite_PrefixRange(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(f.db, "SELECT id, wall, created, name, grade FROM routes WHERE name >= ? AND name < ? ORDER BY name LIMIT 50",
                     -1, &s, nullptr);
  int n = 0;
  for (auto _ : state) {
    const QString prefix = QStringLiteral("Route %1").arg(++n % 1000, 3, 10, QLatin1Char('0'));
    const QByteArray low = prefix.toUtf8(), high = (prefix + kSentinel).toUtf8();
    sqlite3_bind_text(s, 1, low.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, high.constData(), -1, SQLITE_TRANSIENT);
    std::vector<RouteRow> rows = readRows(s);
    benchmark::DoNotOptimize(rows.data());
  }
  sqlite3_finalize(s);
}

void BM_Store_Batch400(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const int base = (f.round++ * 400) % kDocuments;
    QList<Write> writes;
    for (int i = 0; i < 400; ++i)
      writes << Write::update(QStringLiteral("routes/r%1").arg(base + i, 6, 10, QLatin1Char('0')),
                              Map{{"grade", Value::increment(qint64(1))}});
    benchmark::DoNotOptimize(f.store->commit(Caller::backendService(), writes));
  }
}

void BM_Sqlite_Batch400(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(f.db, "UPDATE routes SET grade = grade + 1 WHERE id = ?", -1, &s, nullptr);
  int round = 0;
  for (auto _ : state) {
    const int base = (round++ * 400) % kDocuments;
    f.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < 400; ++i) {
      const QByteArray id = QStringLiteral("r%1").arg(base + i, 6, 10, QLatin1Char('0')).toUtf8();
      sqlite3_bind_text(s, 1, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    f.exec("COMMIT");
  }
  sqlite3_finalize(s);
}

void BM_Store_Count(benchmark::State& state) {
  Fixture& f = fixture();
  int wall = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        f.store->count(f.reader, Query::collection("routes").where("wall", "==", QStringLiteral("w%1").arg(++wall % kWalls))));
  }
}

void BM_Sqlite_Count(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(f.db, "SELECT COUNT(*) FROM routes WHERE wall = ?", -1, &s, nullptr);
  int wall = 0;
  for (auto _ : state) {
    const QByteArray w = QStringLiteral("w%1").arg(++wall % kWalls).toUtf8();
    sqlite3_bind_text(s, 1, w.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
}

}  // namespace

BENCHMARK(BM_Store_EqualityOrderLimit50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_EqualityOrderLimit50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_PrefixRange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_PrefixRange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_Batch400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Batch400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Count)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_Count)->Unit(benchmark::kMicrosecond);
