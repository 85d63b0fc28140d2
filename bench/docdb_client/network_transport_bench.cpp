// The database transports side by side, in one run over one server store (on its own thread):
//  - BM_Transport_Paired: the same query (20 of 1,000 documents), commit (one document) and
//    listener latency (a commit to the callback of a watch on that document) over the in-process
//    transport (inproc_*) and over the network transport to a WebSocket server on loopback
//    (net_*), alternating in every iteration; the counters give the median and the p99 in
//    microseconds.
//  - BM_Transport_Fanout: 100 network clients each following one query while 10 others write into
//    it: the time from a commit until the last of the 100 listeners has it (median and p99).
// Run: build/ci/bench/bench --benchmark_filter=Transport
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/transport/network_server.h"
#include "platform/backend/transport/network_transport.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;

namespace {

backend::AccessRules rules() {
  backend::AccessRules r = backend::AccessRules::defaults();
  // The rule looks only at whether the caller is signed in, not at the document or the data
  // written, so the timed commits carry just this one small check.
  r.allowWrite("items/{id}", [](const backend::WriteRequest& w) { return w.caller.signedIn(); });
  return r;
}

// Turns the calling thread's event loop until the condition holds, and returns false once limitMs
// has passed. The condition is tested before any event is processed, so one that already holds
// returns at once. processEvents does not sleep when the queue is empty, so this polls busily and
// adds little delay to the timed waits.
bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

template <typename T>
bool await(async::Task<T>& task) {
  bool done = false;
  // The lambda captures nothing and takes references as parameters: the closure is a temporary
  // that is gone after this statement, while parameters live in the coroutine's frame.
  async::detach([](async::Task<T>& t, bool& d) -> async::Task<void> {
    try {
      co_await t;
    } catch (...) {
    }
    // Reached after a failure too, since the catch swallows it. A true result from await therefore
    // means the task finished, not that it succeeded.
    d = true;
  }(task, done));
  return runUntil([&] { return done; });
}

struct Samples {
  std::vector<double> micros;
  void add(qint64 nanos) { micros.push_back(double(nanos) / 1000.0); }
  // Sorts in place, so the order of arrival is lost after the first call. The index is q times the
  // count, capped at the last element: with 200 samples, 0.5 reads index 100 and 0.99 reads index
  // 198, the second largest. Without samples it gives 0.
  double at(double q) {
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))];
  }
};

// Member order matters: the network server is built on the in-process server and the store's file
// lies in the temporary directory, so destruction in reverse order takes down network, then
// server, then the directory.
struct Stack {
  QTemporaryDir dir;
  // The token check drops the first six characters and takes the rest as the user id, so
  // "token-bench" becomes the user "bench".
  backend::InProcessServer server{
      std::make_unique<backend::ServerStore>(dir.filePath("server.db"), rules()),
      [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); }};
  std::unique_ptr<backend::NetworkServer> network;

  Stack() {
    backend::NetworkServer::Options o;
    o.maxWatches = 1000;
    network = std::make_unique<backend::NetworkServer>(server, o);
    network->listen();
    server.runAndWait([](backend::ServerStore& store) {
      QList<Write> batch;
      for (int i = 0; i < 1000; ++i) {
        // Ids are padded to four digits, d0000 to d0999. The group is i % 50, so group 7 holds 7,
        // 57, 107 and so on up to 957.
        batch << Write::set(QStringLiteral("items/d%1").arg(i, 4, 10, QLatin1Char('0')),
                            Map{{"group", i % 50}, {"n", i}});
        // 1,000 documents fill exactly two batches of 500, so nothing is left over after the loop.
        // A total that is not a multiple of 500 would need a last commit there.
        if (batch.size() == 500) {
          store.commit(backend::Caller::backendService(), batch);
          batch.clear();
        }
      }
    });
  }
  std::unique_ptr<backend::NetworkTransport> connect() {
    backend::NetworkTransport::Options o;
    o.url = QUrl(network->url());
    auto t = std::make_unique<backend::NetworkTransport>(o);
    // Waiting here keeps the connection set-up out of the measured times.
    runUntil([&] { return t->isConnected(); });
    return t;
  }
};

const QString kToken = QStringLiteral("token-bench");

void measureQuery(Transport& t, Samples& s) {
  QElapsedTimer timer;
  timer.start();
  async::Task<QueryResponse> task = t.runQuery(kToken, Query::collection("items").where("group", "==", 7));
  await(task);
  s.add(timer.nsecsElapsed());
}

void measureCommit(Transport& t, Samples& s, int n) {
  QElapsedTimer timer;
  timer.start();
  async::Task<CommitResponse> task =
      t.commit(kToken, {Write::set(QStringLiteral("items/c%1").arg(n), Map{{"n", n}})}, QString());
  await(task);
  s.add(timer.nsecsElapsed());
}

// Times one commit up to the watch's callback, using the count of callbacks to tell the initial
// state from the change.
void measureListener(Transport& t, Samples& s, int n, const QString& path) {
  int seen = 0;
  const WatchId id =
      t.watch(kToken, WatchTarget{path, std::nullopt}, [&](const std::shared_ptr<const WatchEvent>&) { ++seen; });
  // Without this wait the initial callback could be counted as the commit's, and the time would
  // come out too short.
  runUntil([&] { return seen >= 1; });  // the first state
  QElapsedTimer timer;
  timer.start();
  async::Task<CommitResponse> task = t.commit(kToken, {Write::set(path, Map{{"n", n}})}, QString());
  runUntil([&] { return seen >= 2; });
  s.add(timer.nsecsElapsed());
  // The commit's own response is awaited after the sample is taken, so it is not part of the
  // latency. The watch ends before the function returns because its callback writes to the local
  // seen.
  await(task);
  t.unwatch(id);
}

void BM_Transport_Paired(benchmark::State& state) {
  Stack stack;
  // Uses the same server object that the network server wraps, so both transports work on one
  // store and differ only in the way to it.
  backend::InProcessTransport inproc(stack.server);
  auto net = stack.connect();
  Samples iq, nq, ic, nc, il, nl;
  int n = 0;
  for (auto _ : state) {
    ++n;
    measureQuery(inproc, iq);
    measureQuery(*net, nq);
    measureCommit(inproc, ic, n);
    measureCommit(*net, nc, n);
    measureListener(inproc, il, n, QStringLiteral("items/watched-inproc"));
    measureListener(*net, nl, n, QStringLiteral("items/watched-net"));
  }
  state.counters["inproc_query_med_us"] = iq.at(0.5);
  state.counters["inproc_query_p99_us"] = iq.at(0.99);
  state.counters["net_query_med_us"] = nq.at(0.5);
  state.counters["net_query_p99_us"] = nq.at(0.99);
  state.counters["inproc_commit_med_us"] = ic.at(0.5);
  state.counters["inproc_commit_p99_us"] = ic.at(0.99);
  state.counters["net_commit_med_us"] = nc.at(0.5);
  state.counters["net_commit_p99_us"] = nc.at(0.99);
  state.counters["inproc_listener_med_us"] = il.at(0.5);
  state.counters["inproc_listener_p99_us"] = il.at(0.99);
  state.counters["net_listener_med_us"] = nl.at(0.5);
  state.counters["net_listener_p99_us"] = nl.at(0.99);
}
// The iteration time reported by the framework spans all six measurements and the untimed waits
// between them; the counters hold the separate results.
BENCHMARK(BM_Transport_Paired)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_Transport_Fanout(benchmark::State& state) {
  Stack stack;
  std::vector<std::unique_ptr<backend::NetworkTransport>> followers;
  std::vector<int> heard(100, 0);
  // The seeded groups run from 0 to 49, so this query starts out empty and gains one document with
  // each commit.
  const Query followed = Query::collection("items").where("group", "==", 1000);
  for (int i = 0; i < 100; ++i) {
    followers.push_back(stack.connect());
    followers.back()->watch(kToken, WatchTarget{QString(), followed},
                            [&heard, i](const std::shared_ptr<const WatchEvent>&) { ++heard[size_t(i)]; });
  }
  // Every follower must have its initial state first, or a late one would raise its count during a
  // timed commit and pass for that commit's event.
  runUntil([&] { return std::all_of(heard.begin(), heard.end(), [](int h) { return h >= 1; }); });
  std::vector<std::unique_ptr<backend::NetworkTransport>> writers;
  for (int i = 0; i < 10; ++i) writers.push_back(stack.connect());
  Samples fanout;
  int n = 0;
  for (auto _ : state) {
    // Each of the ten writers commits one member of the followed query; each commit is timed to
    // the last listener's callback.
    for (auto& writer : writers) {
      ++n;
      // Counts are compared with this copy rather than with a fixed number, so a listener counts
      // as reached once it has had at least one more callback since the commit began.
      const std::vector<int> before = heard;
      QElapsedTimer timer;
      timer.start();
      async::Task<CommitResponse> task = writer->commit(
          kToken, {Write::set(QStringLiteral("items/f%1").arg(n), Map{{"group", 1000}, {"n", n}})}, QString());
      runUntil([&] {
        for (size_t i = 0; i < heard.size(); ++i)
          if (heard[i] <= before[i]) return false;
        return true;
      });
      fanout.add(timer.nsecsElapsed());
      await(task);
    }
  }
  state.counters["commit_to_last_listener_med_us"] = fanout.at(0.5);
  state.counters["commit_to_last_listener_p99_us"] = fanout.at(0.99);
}
// 20 iterations of ten commits give 200 samples, and the followed query ends at 200 documents.
BENCHMARK(BM_Transport_Fanout)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
