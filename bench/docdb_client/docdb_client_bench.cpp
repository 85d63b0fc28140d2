// The database client in its production arrangement (server store and cache on their own threads):
//  - BM_Client_WriteToListener: time from a committed write to the callback of the matching
//    listener, with 100 active listeners on a 100,000-document collection; the write made by
//    another client (server push) and by the listening client itself (latency compensation).
//  - BM_Client_ColdStart: a client whose cache holds 100,000 documents starts and delivers the first
//    snapshot of a 50-result query (one that listened before, and one the cache has never seen).
//  - BM_Client_WorstUiCall: the longest single stretch of UI-thread work (one posted call or timer,
//    or one API call) while two listeners over 10,000 documents fill (fill_*), then follow 100
//    writes, half of them from another client (write_*), and while a get() reads all 10,000 from
//    the server and then from the cache (get_*). The *_cpu_ms figures are the UI thread's
//    own CPU time for the worst event: on a busy machine the wall time also counts preemption.
//  - BM_Client_ServerGet: a get() of one document from the server through the client (a), paired in
//    every iteration with the same read from the store itself on a connection of its own (b); the
//    counters give both medians, their difference and the median ratio.
// Run: build/ci/bench/bench --benchmark_filter=Client
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "bench/support/bench_tokens.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/local_cache.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;

namespace {

backend::AccessRules benchRules() {
  backend::AccessRules rules = backend::AccessRules::defaults();
  rules.allowWrite("items/{id}", [](const backend::WriteRequest& r) { return r.caller.signedIn(); });
  return rules;
}

QString itemPath(int i) { return QStringLiteral("items/d%1").arg(i, 6, 10, QLatin1Char('0')); }
Map itemData(int i, int groups) {
  return Map{{"group", i % groups}, {"n", i}, {"name", QStringLiteral("Item %1").arg(i)}};
}

void fillServer(backend::ServerStore& store, int documents, int groups) {
  QList<Write> batch;
  for (int i = 0; i < documents; ++i) {
    batch << Write::set(itemPath(i), itemData(i, groups));
    if (batch.size() == kMaxBatchWrites || i == documents - 1) {
      store.commit(backend::Caller::backendService(), batch);
      batch.clear();
    }
  }
}

bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// One backend with `documents` items and the clients that talk to it.
struct World {
  QTemporaryDir dir;
  std::unique_ptr<backend::InProcessServer> server;
  World(int documents, int groups) {
    auto store = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), benchRules());
    fillServer(*store, documents, groups);
    server = std::make_unique<backend::InProcessServer>(
        std::move(store),
        [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); });
  }
};

struct BenchClient {
  dorv::bench::BenchTokens tokens;
  backend::InProcessTransport transport;
  std::unique_ptr<Database> db;
  BenchClient(World& world, const QString& uid, const QString& cacheFile) : tokens(uid), transport(*world.server) {
    DatabaseSettings s;
    s.cacheFile = cacheFile;
    s.transport = &transport;
    s.tokenSource = &tokens;
    db = std::make_unique<Database>(s);
  }
};

void BM_Client_WriteToListener(benchmark::State& state) {
  const bool ownWrite = state.range(0) == 1;
  constexpr int kListeners = 100;
  World world(100'000, kListeners);
  BenchClient alice(world, "alice", world.dir.filePath("alice.cache"));
  BenchClient bob(world, "bob", world.dir.filePath("bob.cache"));
  std::vector<async::Subscription> subscriptions;
  std::vector<int> seen(kListeners, 0);
  std::vector<qint64> firstN(kListeners, 0);
  for (int g = 0; g < kListeners; ++g) {
    subscriptions.push_back(alice.db->collection("items")
                                .where("group", "==", g)
                                .orderBy("n")
                                .limit(50)
                                .snapshots()
                                .listen([&, g](const QuerySnapshot& s) {
                                  ++seen[g];
                                  firstN[g] = s.empty() ? 0 : s.docs()[0].data().value("n").toInt();
                                }));
  }
  if (!runUntil([&] { return std::all_of(seen.begin(), seen.end(), [](int n) { return n > 0; }); })) {
    state.SkipWithError("listeners never got their first snapshot");
    return;
  }
  int k = 1;
  for (auto _ : state) {
    const int g = k % kListeners;
    const qint64 marker = -k;
    QElapsedTimer t;
    t.start();
    Database& writer = ownWrite ? *alice.db : *bob.db;
    auto write = writer.doc(QStringLiteral("items/new%1").arg(k)).set({{"group", g}, {"n", marker}});
    if (!runUntil([&] { return firstN[g] == marker; })) {
      state.SkipWithError("the listener never saw the write");
      return;
    }
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    // Let the confirmation settle before the next write so iterations do not overlap.
    bool confirmed = false;
    auto waiting = [](async::Task<void> w, bool* done) -> async::Task<void> {
      try {
        co_await w;
      } catch (...) {
      }
      *done = true;
    }(std::move(write), &confirmed);
    runUntil([&] { return confirmed; });
    ++k;
  }
}
BENCHMARK(BM_Client_WriteToListener)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"own"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

void BM_Client_ColdStart(benchmark::State& state) {
  const bool knownQuery = state.range(0) == 1;
  constexpr int kCached = 100'000;
  World world(0, 1);
  const QString cacheFile = world.dir.filePath("cold.cache");
  const Query query = Query::collection("items").where("group", "==", 7).orderBy("n").limit(50);
  {
    LocalCache cache(cacheFile);
    std::vector<CachedDocument> docs;
    docs.reserve(kCached);
    for (int i = 0; i < kCached; ++i)
      docs.push_back(CachedDocument{itemPath(i), Document{itemPath(i), itemData(i, 2000), Timestamp{1}, Timestamp{1}},
                                    Timestamp{1}});
    cache.putDocuments(docs);
    if (knownQuery) {
      QStringList members;
      for (int i = 7; members.size() < 50; i += 2000) members << itemPath(i);
      cache.resetTarget(query.canonicalId(), members);
    }
  }
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    BenchClient client(world, "alice", cacheFile);
    client.transport.cutConnection();  // the cache alone answers
    int size = -1;
    async::Subscription s =
        QueryReference(client.db->collection("items").where("group", "==", 7).orderBy("n").limit(50))
            .snapshots()
            .listen([&](const QuerySnapshot& snapshot) { size = int(snapshot.size()); });
    if (!runUntil([&] { return size >= 0; })) {
      state.SkipWithError("no first snapshot");
      return;
    }
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    state.counters["results"] = size;
  }
}
BENCHMARK(BM_Client_ColdStart)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"known"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Times every posted call and timer the UI thread runs: the filter delivers the event itself.
class EventTimer final : public QObject {
 public:
  qint64 worstNs = 0;
  qint64 worstCpuNs = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (busy_ || (event->type() != QEvent::MetaCall && event->type() != QEvent::Timer)) return false;
    if (watched->thread() != thread()) return false;
    busy_ = true;
    QElapsedTimer t;
    t.start();
    const qint64 cpu = threadCpuNs();
    watched->event(event);
    worstCpuNs = std::max(worstCpuNs, threadCpuNs() - cpu);
    worstNs = std::max(worstNs, t.nsecsElapsed());
    busy_ = false;
    return true;
  }

 private:
  bool busy_ = false;
};

void BM_Client_WorstUiCall(benchmark::State& state) {
  const int documents = int(state.range(0));
  World world(documents, 100);
  for (auto _ : state) {
    QTemporaryDir cacheDir;
    EventTimer timer;
    qint64 worstApiNs = 0;
    auto api = [&](auto&& fn) {
      QElapsedTimer t;
      t.start();
      auto r = fn();
      worstApiNs = std::max(worstApiNs, t.nsecsElapsed());
      return r;
    };
    BenchClient alice(world, "alice", cacheDir.filePath("alice.cache"));
    BenchClient bob(world, "bob", cacheDir.filePath("bob.cache"));
    QCoreApplication::instance()->installEventFilter(&timer);
    int allSize = 0, pageSize = 0;
    async::Subscription all = api([&] {
      return alice.db->collection("items").orderBy("n").snapshots().listen(
          [&](const QuerySnapshot& s) { allSize = int(s.size()); });
    });
    async::Subscription page = api([&] {
      return alice.db->collection("items")
          .where("group", "==", 3)
          .orderBy("n")
          .limit(50)
          .snapshots()
          .listen([&](const QuerySnapshot& s) { pageSize = int(s.size()); });
    });
    if (!runUntil([&] { return allSize == documents && pageSize == 50; })) {
      state.SkipWithError("listeners never filled");
      return;
    }
    const qint64 fillWorstNs = timer.worstNs;
    const qint64 fillWorstCpuNs = timer.worstCpuNs;
    const qint64 fillApiNs = worstApiNs;
    timer.worstNs = 0;
    timer.worstCpuNs = 0;
    worstApiNs = 0;
    for (int i = 0; i < 100; ++i) {
      Database& writer = i % 2 ? *alice.db : *bob.db;
      const int expected = documents + i + 1;
      api([&] {
        auto t = writer.doc(QStringLiteral("items/x%1").arg(i)).set({{"group", 3}, {"n", -i}});
        async::detach(std::move(t));
        return 0;
      });
      if (!runUntil([&] { return allSize == expected; })) {
        state.SkipWithError("write never shown");
        return;
      }
    }
    runUntil([&] { return false; }, 300);
    const qint64 writeWorstNs = timer.worstNs, writeWorstCpuNs = timer.worstCpuNs, writeApiNs = worstApiNs;
    timer.worstNs = 0;
    timer.worstCpuNs = 0;
    worstApiNs = 0;
    // The results are kept until the end: freeing them is the caller's work, not the client's.
    std::vector<QuerySnapshot> results;
    for (Source source : {Source::Server, Source::Cache}) {
      qint64 got = -1;
      auto reading = api([&] { return alice.db->collection("items").orderBy("n").get(source); });
      auto waiting = [](async::Task<QuerySnapshot> t, qint64* size,
                        std::vector<QuerySnapshot>* keep) -> async::Task<void> {
        try {
          QuerySnapshot s = co_await t;
          *size = s.size();
          keep->push_back(std::move(s));
        } catch (...) {
          *size = 0;
        }
      }(std::move(reading), &got, &results);
      if (!runUntil([&] { return got >= 0; }) || got < documents) {
        state.SkipWithError("get never answered in full");
        return;
      }
    }
    QCoreApplication::instance()->removeEventFilter(&timer);
    state.counters["fill_worst_event_ms"] = double(fillWorstNs) / 1e6;
    state.counters["fill_worst_event_cpu_ms"] = double(fillWorstCpuNs) / 1e6;
    state.counters["fill_worst_api_ms"] = double(fillApiNs) / 1e6;
    state.counters["write_worst_event_ms"] = double(writeWorstNs) / 1e6;
    state.counters["write_worst_event_cpu_ms"] = double(writeWorstCpuNs) / 1e6;
    state.counters["write_worst_api_ms"] = double(writeApiNs) / 1e6;
    state.counters["get_worst_event_ms"] = double(timer.worstNs) / 1e6;
    state.counters["get_worst_event_cpu_ms"] = double(timer.worstCpuNs) / 1e6;
    state.counters["get_worst_api_ms"] = double(worstApiNs) / 1e6;
    // Clean the written documents up for the next iteration.
    QList<Write> cleanup;
    for (int i = 0; i < 100; ++i) cleanup << Write::remove(QStringLiteral("items/x%1").arg(i));
    world.server->post([cleanup](backend::ServerStore& s) { s.commit(backend::Caller::backendService(), cleanup); });
  }
}
BENCHMARK(BM_Client_WorstUiCall)->Arg(10'000)->ArgNames({"docs"})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Client_ServerGet(benchmark::State& state) {
  const int documents = int(state.range(0));
  World world(documents, 100);
  // The store's own read, on a second connection to the same file, on this thread.
  backend::ServerStore direct(world.dir.filePath("server.db"), benchRules());
  const backend::Caller reader = backend::Caller::user("alice");
  BenchClient alice(world, "alice", world.dir.filePath("alice.cache"));
  std::vector<double> client, store, ratios;
  int k = 0;
  for (auto _ : state) {
    const QString path = itemPath((k++ * 7919) % documents);
    QElapsedTimer t;
    t.start();
    bool done = false;
    auto waiting = [](async::Task<DocumentSnapshot> get, bool* finished) -> async::Task<void> {
      try {
        DocumentSnapshot s = co_await get;
        benchmark::DoNotOptimize(s.exists());
      } catch (...) {
      }
      *finished = true;
    }(alice.db->doc(path).get(Source::Server), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 mid = t.nsecsElapsed();
    benchmark::DoNotOptimize(direct.get(reader, path));
    const qint64 end = t.nsecsElapsed();
    client.push_back(double(mid) / 1e3);
    store.push_back(double(end - mid) / 1e3);
    ratios.push_back(client.back() / std::max(store.back(), 1e-3));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["a_us"] = median(client);
  state.counters["b_us"] = median(store);
  state.counters["extra_us"] = median(client) - median(store);
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_Client_ServerGet)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgNames({"docs"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// A server query through the client against the store's own run of it, paired per iteration: one
// group of the items, ordered, 200 documents (a page of a list). The client's extra is the transport,
// taking the answer in, and the snapshot; its re-sort of the already ordered answer is gone.
void BM_Client_ServerQuery(benchmark::State& state) {
  const int documents = int(state.range(0));
  constexpr int kGroups = 50;
  World world(documents, kGroups);
  BenchClient alice(world, "alice", world.dir.filePath("alice.cache"));
  auto page = [&](int group) {
    return alice.db->collection("items").where("group", "==", group).orderBy("n").limit(200);
  };
  auto read = [](const QueryReference& query) {
    bool done = false;
    auto waiting = [](async::Task<QuerySnapshot> get, bool* finished) -> async::Task<void> {
      try {
        QuerySnapshot s = co_await get;
        benchmark::DoNotOptimize(s.size());
      } catch (...) {
      }
      *finished = true;
    }(query.get(Source::Server), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
  };
  // The query's shape (its key columns and index) is made through the client first: the store's
  // second connection then finds it.
  read(page(0));
  backend::ServerStore direct(world.dir.filePath("server.db"), benchRules());
  const backend::Caller reader = backend::Caller::user("alice");
  std::vector<double> client, store, ratios;
  int k = 0;
  for (auto _ : state) {
    const QueryReference query = page((k++ * 7) % kGroups);
    QElapsedTimer t;
    t.start();
    read(query);
    const qint64 mid = t.nsecsElapsed();
    benchmark::DoNotOptimize(direct.runQuery(reader, query.query()));
    const qint64 end = t.nsecsElapsed();
    client.push_back(double(mid) / 1e3);
    store.push_back(double(end - mid) / 1e3);
    ratios.push_back(client.back() / std::max(store.back(), 1e-3));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["a_us"] = median(client);
  state.counters["b_us"] = median(store);
  state.counters["extra_us"] = median(client) - median(store);
  state.counters["ratio"] = median(ratios);
  state.counters["reads_sorted"] = double(alice.db->engine().readsSorted());
}
BENCHMARK(BM_Client_ServerQuery)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgNames({"docs"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

// The connection cut and restored under a listener of the whole collection: the longest event the
// UI thread runs while the server's answer is taken in again (goal: under 2 ms at 10k documents,
// under 8 ms at 100k).
void BM_Client_CutAndRestore(benchmark::State& state) {
  const int documents = int(state.range(0));
  World world(documents, 100);
  QTemporaryDir cacheDir;
  BenchClient alice(world, "alice", cacheDir.filePath("alice.cache"));
  int allSize = 0;
  bool fromCache = true;
  async::Subscription all =
      alice.db->collection("items").orderBy("n").snapshots(true).listen([&](const QuerySnapshot& s) {
        allSize = int(s.size());
        fromCache = s.metadata().isFromCache;
      });
  if (!runUntil([&] { return allSize == documents && !fromCache; })) {
    state.SkipWithError("the listener never filled");
    return;
  }
  std::vector<double> worst, worstCpu, whole;
  for (auto _ : state) {
    alice.transport.cutConnection();
    runUntil([&] { return fromCache; }, 5000);
    EventTimer timer;
    QCoreApplication::instance()->installEventFilter(&timer);
    QElapsedTimer t;
    t.start();
    alice.transport.restoreConnection();
    if (!runUntil([&] { return !fromCache && allSize == documents; })) {
      state.SkipWithError("the listener never came back");
      return;
    }
    // What the answer leaves for later turns (the cache's writes are on its worker) settles too.
    runUntil([&] { return false; }, 200);
    whole.push_back(double(t.nsecsElapsed()) / 1e6);
    QCoreApplication::instance()->removeEventFilter(&timer);
    worst.push_back(double(timer.worstNs) / 1e6);
    worstCpu.push_back(double(timer.worstCpuNs) / 1e6);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["worst_event_ms"] = median(worst);
  state.counters["worst_event_cpu_ms"] = median(worstCpu);
  state.counters["back_ms"] = median(whole);
}
BENCHMARK(BM_Client_CutAndRestore)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgNames({"docs"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
