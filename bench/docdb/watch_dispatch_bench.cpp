// A commit of one watched document on a server with many watches of other documents and queries
// of other collections (a = 1,000 or 10,000 of them, as many clients' watches are) against the same
// commit with only that document's watch (b), paired in one run: each iteration commits once on
// either server in turn. Reported: the medians of a and b, the median ratio a/b, and how many
// watches a commit visited (visits: the server judges only the watches its documents concern).
//
// Run: build/ci/bench/bench --benchmark_filter='WatchDispatchPaired'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using backend::Caller;
using backend::InProcessServer;
using backend::ServerStore;

namespace {

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Server {
  QTemporaryDir dir;
  std::unique_ptr<InProcessServer> server;
  int heard = 0;
  explicit Server(int others) {
    server = std::make_unique<InProcessServer>(std::make_unique<ServerStore>(dir.filePath("store.db")),
                                               InProcessServer::Verifier{}, InProcessServer::Threading::CallerThread);
    const Caller backend = Caller::backendService();
    server->addWatch(backend, WatchTarget{QStringLiteral("walls/watched"), {}}, [this](const WatchEvent&) { ++heard; });
    for (int i = 0; i < others; ++i) {
      if (i % 2 == 0)
        server->addWatch(backend, WatchTarget{QStringLiteral("walls/w%1").arg(i), {}}, [](const WatchEvent&) {});
      else
        server->addWatch(backend, WatchTarget{{}, Query::collection(QStringLiteral("walls/w%1/routes").arg(i))},
                         [](const WatchEvent&) {});
    }
  }
  void commit(int n) {
    server->runAndWait([n](ServerStore& store) {
      store.commit(Caller::backendService(), {Write::set(QStringLiteral("walls/watched"), Map{{"n", n}})});
    });
  }
};

void BM_WatchDispatchPaired_CommitAmongWatches(benchmark::State& state) {
  Server many(int(state.range(0))), one(0);
  std::vector<double> ta, tb, ratios;
  int n = 0;
  const qint64 visitsBefore = many.server->watchVisits();
  for (auto _ : state) {
    ++n;
    QElapsedTimer t;
    t.start();
    many.commit(n);
    const qint64 mid = t.nsecsElapsed();
    one.commit(n);
    const qint64 end = t.nsecsElapsed();
    ta.push_back(double(mid) / 1e3);
    tb.push_back(double(end - mid) / 1e3);
    ratios.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0);
  }
  if (many.heard != n + 1 || one.heard != n + 1) state.SkipWithError("a commit did not reach its watch");
  state.counters["a_us"] = medianOf(ta);
  state.counters["a_min"] = *std::min_element(ta.begin(), ta.end());
  state.counters["a_max"] = *std::max_element(ta.begin(), ta.end());
  state.counters["b_us"] = medianOf(tb);
  state.counters["b_min"] = *std::min_element(tb.begin(), tb.end());
  state.counters["b_max"] = *std::max_element(tb.begin(), tb.end());
  state.counters["ratio"] = medianOf(ratios);
  state.counters["visits"] = double(many.server->watchVisits() - visitsBefore) / double(std::max(n, 1));
}

}  // namespace

BENCHMARK(BM_WatchDispatchPaired_CommitAmongWatches)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
