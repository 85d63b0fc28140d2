// The profile's counts read from a database client over the in-process backend with the routes'
// and walls' access rules: the signed-in climber made 1,000 routes on 20 walls and sent each once.
//  - BM_Profile_MyRouteCount: from listening to myRouteCountProvider in a fresh container (and a
//    fresh client cache) until it shows 1,000 (a); paired in the same iteration with one server
//    read of the same creator query (b, the reference).
//  - BM_Profile_SentRouteTagMap: from listening to sentRouteTagsProvider for the climber in a fresh
//    container and client until the tag map counts every send (a: its statistics query, then 1,000
//    route documents in groups of 20); paired with one server read of the 1,000 statistics (b).
//    Counters: the medians and their ratio. The reads per snapshot (1,000, then none from the
//    cache) are counted by BM_Profile_SentTagCounts.
// Run: build/ci/bench/bench --benchmark_filter=Profile_
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "bench/support/bench_tokens.h"
#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/routes/backend/routes_rules.h"
#include "features/walls/backend/walls_rules.h"
#include "platform/async/task.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/provider_container.h"

using namespace dorv;
using namespace dorv::platform;

namespace {

constexpr int kRoutes = 1000;
const QString kMe = QStringLiteral("me");

bool runUntil(const std::function<bool()>& done, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

QString wallOf(int i) { return QStringLiteral("w%1").arg(i % 20); }
QString routeOf(int i) { return QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')); }

// The server with the climber's walls, routes and statistics.
struct Backend {
  QTemporaryDir dir;
  std::unique_ptr<backend::InProcessServer> server;
  Backend() {
    backend::AccessRules rules = backend::AccessRules::defaults();
    walls::addWallsRules(rules);
    routes::addRoutesRules(rules);
    auto store = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), std::move(rules));
    QList<docdb::Write> batch;
    const auto add = [&](docdb::Write w) {
      batch << std::move(w);
      if (batch.size() == docdb::kMaxBatchWrites) {
        store->commit(backend::Caller::backendService(), batch);
        batch.clear();
      }
    };
    for (int w = 0; w < 20; ++w)
      add(docdb::Write::set("walls/" + wallOf(w), {{"name", wallOf(w)}, {"creatorId", kMe}, {"hidden", false}}));
    const QStringList tags{"Crimp", "Sloper", "Pinch", "Jug", "Heel hook", "Dyno", "\u2728"};
    for (int i = 0; i < kRoutes; ++i) {
      docdb::Array t{tags[i % 7], tags[(i + 2) % 7]};
      add(docdb::Write::set(
          "walls/" + wallOf(i) + "/routes/" + routeOf(i),
          {{"name", routeOf(i)},
           {"creatorId", kMe},
           {"grade", "6A"},
           {"hidden", false},
           {"tags", t},
           {"createdAt", docdb::Value(docdb::Timestamp::fromMicros(1'780'000'000'000'000 + qint64(i) * 1'000'000))}}));
      add(docdb::Write::set("userRouteStats/" + kMe + "_" + routeOf(i), {{"uid", kMe},
                                                                         {"routeId", routeOf(i)},
                                                                         {"wallId", wallOf(i)},
                                                                         {"sent", true},
                                                                         {"attempts", i % 5},
                                                                         {"originalGrade", "6A"}}));
    }
    if (!batch.isEmpty()) store->commit(backend::Caller::backendService(), batch);
    server = std::make_unique<backend::InProcessServer>(
        std::move(store),
        [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); });
  }
};

struct Client {
  bench::BenchTokens tokens{kMe};
  backend::InProcessTransport transport;
  std::unique_ptr<docdb::Database> db;
  Client(backend::InProcessServer& server, const QString& cacheFile) : transport(server) {
    docdb::DatabaseSettings settings;
    settings.cacheFile = cacheFile;
    settings.transport = &transport;
    settings.tokenSource = &tokens;
    db = std::make_unique<docdb::Database>(settings);
  }
};

std::vector<state::Override> overridesFor(Client& client) {
  dorv::auth::AppUser me;
  me.uid = kMe;
  me.displayName = QStringLiteral("Me");
  return {core::databaseProvider.overrideWithValue(client.db.get()),
          dorv::auth::currentUserProvider.overrideWithValue(std::optional<dorv::auth::AppUser>(me))};
}

// One server read of a query: the number of documents, or -1 on a failure.
int readOnce(docdb::QueryReference query) {
  int size = -2;
  async::detach([](docdb::QueryReference q, int* out) -> async::Task<void> {
    try {
      const docdb::QuerySnapshot s = co_await q.get(docdb::Source::Server);
      *out = int(s.size());
    } catch (...) {
      *out = -1;
    }
  }(std::move(query), &size));
  runUntil([&] { return size != -2; });
  return size;
}

void BM_Profile_MyRouteCount(benchmark::State& state) {
  Backend backend;
  std::vector<double> a, b;
  int k = 0;
  for (auto _ : state) {
    Client client(*backend.server, backend.dir.filePath(QStringLiteral("a%1.cache").arg(k++)));
    state::ProviderContainer container(overridesFor(client));
    int count = -1;
    QElapsedTimer t;
    t.start();
    const auto listening = container.listen(
        profile::myRouteCountProvider,
        [&](const state::AsyncValue<int>*, const state::AsyncValue<int>& v) {
          if (v.valueOrNull()) count = *v.valueOrNull();
        },
        true);
    if (!runUntil([&] { return count == kRoutes; })) {
      state.SkipWithError("the count never reached every route");
      return;
    }
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("b%1.cache").arg(k)));
    t.restart();
    const int read = readOnce(other.db->collectionGroup("routes").where("creatorId", "==", docdb::Value(kMe)));
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    if (read != kRoutes) {
      state.SkipWithError("the reference read did not see every route");
      return;
    }
  }
  state.counters["a_ms"] = median(a);
  state.counters["b_ms"] = median(b);
  state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}
BENCHMARK(BM_Profile_MyRouteCount)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Profile_SentRouteTagMap(benchmark::State& state) {
  Backend backend;
  std::vector<double> a, b;
  int k = 0;
  for (auto _ : state) {
    Client client(*backend.server, backend.dir.filePath(QStringLiteral("t%1.cache").arg(k++)));
    state::ProviderContainer container(overridesFor(client));
    int tagged = -1;
    QElapsedTimer t;
    t.start();
    const auto listening = container.listen(
        profile::sentRouteTagsProvider(kMe),
        [&](const state::AsyncValue<profile::TagCounts>*, const state::AsyncValue<profile::TagCounts>& v) {
          if (!v.valueOrNull()) return;
          int total = 0;
          for (const auto& [tag, n] : *v.valueOrNull()) total += n;
          tagged = total;
        },
        true);
    // Each route carries two tags; the generator's (the seventh) is not counted.
    int expected = 0;
    for (int i = 0; i < kRoutes; ++i) expected += (i % 7 != 6) + ((i + 2) % 7 != 6);
    if (!runUntil([&] { return tagged == expected; })) {
      state.SkipWithError("the tag map never counted every send");
      return;
    }
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("s%1.cache").arg(k)));
    t.restart();
    const int read = readOnce(other.db->collection("userRouteStats").where("uid", "==", docdb::Value(kMe)));
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    if (read != kRoutes) {
      state.SkipWithError("the reference read did not see every statistic");
      return;
    }
  }
  state.counters["a_ms"] = median(a);
  state.counters["b_ms"] = median(b);
  state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}
BENCHMARK(BM_Profile_SentRouteTagMap)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
