// The walls list in its production arrangement (server store and cache on their own threads, the
// program's registered rules), 2,000 walls, another user renames one wall on the server:
//  - BM_Walls_AllWallsProvider: from the server change to the new value of allWallsProvider
//    (decoded, filtered by visibility and the content shield).
//  - BM_Walls_RawQuery: the reference, the same change seen by a plain listener on the same
//    query (most routes first), without decoding or filtering.
// Run: build/ci/bench/bench --benchmark_filter=Walls
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/data/database_provider.h"
#include "bench/support/bench_tokens.h"
#include "core/backend/register_core_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/backend/users_backend.h"
#include "features/walls/backend/walls_backend.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"

using namespace dorv;

using namespace dorv::platform::docdb;

namespace {

constexpr int kWalls = 2000;

using bench::BenchTokens;

// Runs this thread's event loop until the condition holds. The condition is tested before the
// clock, so one that is already true succeeds without processing events; false means the limit
// passed first. It polls without sleeping, which keeps the waiting itself from adding much to the
// measured times.
bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The member order matters, because destruction runs backwards: the databases go first, then the
// transports and token sources they were given as raw pointers, then the server, and last the
// temporary folder that holds the store and cache files.
struct WallsWorld {
  QTemporaryDir dir;
  std::unique_ptr<platform::backend::InProcessServer> server;
  platform::backend::ServerStore* store = nullptr;
  BenchTokens tokens{"alice"};
  BenchTokens bobTokens{"bob"};
  std::unique_ptr<platform::backend::InProcessTransport> transport;
  std::unique_ptr<platform::backend::InProcessTransport> bobTransport;
  std::unique_ptr<Database> db;
  std::unique_ptr<Database> bob;

  // The three registrations must come before the store is made, since its access rules and
  // triggers are read from the registry they fill. Both benchmarks build a WallsWorld, so in one
  // process these calls can run more than once.
  WallsWorld() {
    core::registerCoreBackend();
    users::registerUsersBackend();
    walls::registerWallsBackend();
    auto owned = std::make_unique<platform::backend::ServerStore>(dir.filePath("server.db"),
                                                                  platform::backend::BackendRegistry::accessRules());
    platform::backend::BackendRegistry::addTriggersTo(*owned);
    QList<Write> batch;
    for (int i = 0; i < kWalls; ++i) {
      // Every tenth wall belongs to alice, 200 in all, and every fiftieth is hidden, 40 in all.
      // Multiples of 50 are also multiples of 10, so each hidden wall is alice's own. Wall 107,
      // for example, is visible and belongs to u10.
      batch << Write::set(QStringLiteral("walls/w%1").arg(i, 5, 10, QLatin1Char('0')),
                          Map{{"name", QStringLiteral("Wall %1").arg(i)},
                              {"creatorId", i % 10 == 0 ? QStringLiteral("alice") : QStringLiteral("u%1").arg(i % 97)},
                              {"routeCount", i},
                              {"hidden", i % 50 == 0},
                              {"country", "Slovensko"},
                              {"photoUrls", Array{QStringLiteral("https://x/%1.jpg").arg(i)}},
                              {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 + i)}});
      // Commits whenever the batch reaches the allowed size and once more at the last wall, so a
      // partly filled final batch is written too. A new batch size needs no change here.
      if (batch.size() == kMaxBatchWrites || i == kWalls - 1) {
        owned->commit(platform::backend::Caller::backendService(), batch);
        batch.clear();
      }
    }
    store = owned.get();
    server = std::make_unique<platform::backend::InProcessServer>(
        std::move(owned), [](const QString& token) -> std::optional<platform::backend::Caller> {
          // Drops the six characters of "token-" that BenchTokens puts before the uid:
          // "token-alice" becomes the user alice. The two must change together.
          return platform::backend::Caller::user(token.mid(6));
        });
    transport = std::make_unique<platform::backend::InProcessTransport>(*server);
    DatabaseSettings s;
    s.cacheFile = dir.filePath("alice.cache");
    // Transport and token source are passed as plain pointers, so both have to outlive the
    // database.
    s.transport = transport.get();
    s.tokenSource = &tokens;
    db = std::make_unique<Database>(s);
    bobTransport = std::make_unique<platform::backend::InProcessTransport>(*server);
    DatabaseSettings b;
    b.cacheFile = dir.filePath("bob.cache");
    b.transport = bobTransport.get();
    b.tokenSource = &bobTokens;
    bob = std::make_unique<Database>(b);
  }

  // Another user's rename (a community edit), which the server pushes to alice's client.
  platform::async::Task<void> rename(int k) {
    // As bob, through the server's own entry point (the write path of every client).
    platform::async::Completer<void> done;
    // The target is 1 + k % 1999: k = 1 renames w00002, k = 1999 wraps to w00001, and w00000 is
    // never touched. Fifty iterations therefore rename w00002 to w00051, each once. One of them,
    // w00050, is hidden, and its sample can end only because alice still receives that wall.
    server->commit(platform::backend::Caller::user("bob"),
                   {Write::update(QStringLiteral("walls/w%1").arg(1 + k % (kWalls - 1), 5, 10, QLatin1Char('0')),
                                  Map{{"name", QStringLiteral("Renamed %1").arg(k)}})},
                   QString(), [this, done](std::exception_ptr error, const CommitResponse&) {
                     // A refusal does not throw. It is noted here and the task completes all the
                     // same; the benchmark then notices that the name never arrives, and adds this
                     // text to its message after the time limit.
                     if (error) lastError = QStringLiteral("refused");
                     done.tryComplete();
                   });
    co_await done.future();
  }
  QString lastError;
  static QString renamed(int k) { return QStringLiteral("Renamed %1").arg(k); }
};

void BM_Walls_AllWallsProvider(benchmark::State& state) {
  WallsWorld world;
  dorv::auth::AccountsBackend accounts;
  dorv::auth::AppUser alice;
  alice.uid = "alice";
  // The overrides hold raw pointers to the accounts object and to alice's database. Both are
  // declared before the container, so they are destroyed after it.
  dorv::platform::state::ProviderContainer container(
      {dorv::auth::accountsBackendProvider.overrideWithValue(&accounts),
       core::databaseProvider.overrideWithValue(world.db.get()),
       dorv::auth::authStateProvider.overrideWith([alice](dorv::platform::state::Ref&) {
         return platform::async::Stream<std::optional<dorv::auth::AppUser>>::value(alice);
       }),
       moderation::contentShieldProvider.overrideWithValue(core::ContentShield())});
  // Each rename has a name of its own; earlier renames stay in the list, so the one awaited is
  // looked for by name.
  QString awaited;
  bool seen = false;
  qsizetype shown = 0;
  // Values without data are skipped, so shown keeps the size of the last real list. The listener
  // only ever sets seen to true; the loop has to reset it. The scan over the whole list counts
  // towards the measured time.
  auto sub = container.listen(walls::allWallsProvider, [&](const auto*, const auto& value) {
    if (!value.valueOrNull()) return;
    shown = value.valueOrNull()->size();
    for (const walls::WallEntity& w : *value.valueOrNull())
      if (w.name == awaited) seen = true;
  });
  // Waits for the first non-empty list, so that opening the cache and loading the walls stay out
  // of the samples.
  if (!runUntil([&] { return shown > 0; })) {
    state.SkipWithError("no first list");
    return;
  }
  int k = 1;
  std::vector<platform::async::Task<void>> writes;  // kept until their confirmations arrive
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    // The name and the flag are set before the rename starts, so that the listener cannot compare
    // the new list with the previous name, and a hit cannot be wiped by a late reset.
    awaited = WallsWorld::renamed(k);
    seen = false;
    // The task is kept but not awaited: the sample ends when the list shows the name, whether or
    // not the write has been confirmed by then.
    writes.push_back(world.rename(k));
    if (!runUntil([&] { return seen; })) {
      state.SkipWithError(("the list never showed the rename " + world.lastError).toStdString().c_str());
      return;
    }
    // With manual time, only this value is reported, in seconds: 3,500,000 ns is passed as 0.0035
    // and shown as 3.5 ms.
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    ++k;
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_Walls_AllWallsProvider)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Uses the same world, renames and iteration count as the provider benchmark, so the difference
// between the two results estimates what the provider layer adds.
void BM_Walls_RawQuery(benchmark::State& state) {
  WallsWorld world;
  QString awaited;
  bool seen = false;
  qsizetype shown = 0;
  // The order is by routeCount, which equals the wall's index, so w01999 comes first. A rename
  // changes only the name and leaves each wall in its place, so no sample includes a move within
  // the result.
  platform::async::Subscription sub = world.db->collection("walls")
                                          .orderBy("routeCount", Direction::Descending)
                                          .snapshots()
                                          .listen([&](const QuerySnapshot& s) {
                                            shown = s.size();
                                            // Looks at each document's name without stopping at a
                                            // hit, so the cost of the lookup does not depend on
                                            // where the renamed wall stands.
                                            for (const DocumentSnapshot& doc : s.docs())
                                              if (doc.data().value("name").toString() == awaited) seen = true;
                                          });
  if (!runUntil([&] { return shown > 0; })) {
    state.SkipWithError("no first snapshot");
    return;
  }
  int k = 1;
  std::vector<platform::async::Task<void>> writes;  // kept until their confirmations arrive
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    awaited = WallsWorld::renamed(k);
    seen = false;
    writes.push_back(world.rename(k));
    if (!runUntil([&] { return seen; })) {
      state.SkipWithError(("the listener never saw the rename " + world.lastError).toStdString().c_str());
      return;
    }
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    ++k;
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_Walls_RawQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
