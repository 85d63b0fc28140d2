// Opening the own profile on its created-routes tab over the in-process backend with the
// rules of the walls, routes, users, follows and moderation: the climber made 100 routes on 20 of the gym's 2,000
// walls.
//  - BM_Profile_ScreenFirstFullFrame: from placing ProfileScreen (tab 1) in a fresh container and
//    client cache until the tab lists all 100 routes, the first card shows its wall's name and the
//    screen is painted (a); paired in the same iteration with one server read of the creator query
//    (b, the data that frame needs). Counters: the medians and their ratio; until that frame the
//    requests the client sent (gets, queries, counts, commits), the watches it started and the
//    documents their answers and events carried (and those carried before the
//    clean-up started, on the first paint); the same requests and documents once the silent
//    clean-up after the frame has ended.
// Run: build/dev/bench/bench --benchmark_filter=Profile_ScreenFirstFullFrame
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "bench/support/bench_tokens.h"
#include "core/constants/grade_scales.h"
#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/my_routes_tab.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "features/profile/presentation/route_lists.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "platform/async/task.h"
#include "platform/backend/access_rules.h"
#include "features/follows/backend/follows_rules.h"
#include "features/moderation/backend/moderation_rules.h"
#include "features/routes/backend/routes_rules.h"
#include "features/users/backend/users_rules.h"
#include "features/walls/backend/walls_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"

using namespace dorv;
using namespace dorv::platform;

namespace {

// Routes go on walls 0, 100, ..., 1900, so this has to stay above 1900 or some routes would name a
// wall that was never written.
constexpr int kWalls = 2000;
constexpr int kRoutes = 100;
// The one uid shared by the seeded user document, the routes' creatorId, the client's tokens and
// the signed-in AppUser. If these differ, the created tab finds no routes.
const QString kMe = QStringLiteral("me");

// Turns the event loop in slices of up to 5 ms until done() holds, and gives false once limitMs
// has passed. The condition is tested before the first slice, so one that already holds costs no
// event processing. done() runs once per turn and may keep state of its own, as `complete` below
// does.
bool runUntil(const std::function<bool()>& done, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: four samples yield the third smallest, five also the third. No samples
// give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Pads to four digits, so 100 becomes "w0100" and ids sort as text in the order of their numbers
// up to 9999.
QString wallOf(int i) { return QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')); }

// The seeded server that the clients of all iterations share. `dir` is declared first and
// therefore destroyed last, after the server that holds the store on server.db inside it.
struct Backend {
  QTemporaryDir dir;
  std::unique_ptr<backend::InProcessServer> server;
  backend::ServerStore* store = nullptr;
  Backend() {
    backend::AccessRules rules = backend::AccessRules::defaults();
    walls::addWallsRules(rules);
    routes::addRoutesRules(rules);
    follows::addFollowsRules(rules);
    users::addUsersRules(rules);
    moderation::addModerationRules(rules);
    auto owned = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), std::move(rules));
    store = owned.get();
    QList<docdb::Write> batch;
    // Collects writes and commits whenever the batch reaches the limit for one commit. A partly
    // filled batch stays behind, which is why a last commit follows the loops.
    const auto add = [&](docdb::Write w) {
      batch << std::move(w);
      if (batch.size() == docdb::kMaxBatchWrites) {
        owned->commit(backend::Caller::backendService(), batch);
        batch.clear();
      }
    };
    add(docdb::Write::set("users/" + kMe, {{"uid", kMe}, {"displayName", "Me"}}));
    for (int w = 0; w < kWalls; ++w)
      add(docdb::Write::set("walls/" + wallOf(w), {{"name", QStringLiteral("Wall %1").arg(w)},
                                                   {"creatorId", QStringLiteral("owner%1").arg(w % 50)},
                                                   {"hidden", false},
                                                   {"routeCount", w % 30}}));
    for (int i = 0; i < kRoutes; ++i) {
      // Five routes on each of 20 walls: routes 0, 20, 40, 60 and 80 land on w0000, and route 99
      // on w1900 (99 % 20 = 19, times 100). createdAt grows by one second per route, which makes
      // r99 the newest.
      const QString wall = wallOf((i % 20) * 100);
      add(docdb::Write::set(
          "walls/" + wall + "/routes/" + QStringLiteral("r%1").arg(i),
          {{"name", QStringLiteral("Route %1").arg(i)},
           {"creatorId", kMe},
           {"creatorName", "Me"},
           {"wallId", wall},
           {"grade", "6A"},
           {"hidden", false},
           {"tags", docdb::Array{"Crimp"}},
           {"createdAt", docdb::Value(docdb::Timestamp::fromMicros(1'780'000'000'000'000 + qint64(i) * 1'000'000))}}));
    }
    // Has to run before the store is moved into the server on the next statement, since `owned` is
    // empty from then on.
    if (!batch.isEmpty()) owned->commit(backend::Caller::backendService(), batch);
    // The server takes over the store. Its token check drops the first six characters and takes
    // the rest as the uid, so the tokens a client sends must carry a prefix of exactly that
    // length.
    server = std::make_unique<backend::InProcessServer>(
        std::move(owned),
        [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); });
  }
};

// The in-process transport, counting the documents its answers and watch events carried.
class CountingTransport final : public docdb::Transport {
 public:
  explicit CountingTransport(backend::InProcessServer& server) : inner_(server) {}
  async::Task<docdb::DocumentResponse> getDocument(const QString& idToken, const QString& path) override {
    // Awaited here rather than passed straight through, because the answer has to be looked at
    // before it goes on. A document that does not exist adds nothing to the count.
    docdb::DocumentResponse r = co_await inner_.getDocument(idToken, path);
    if (r.document) ++*documents_;
    co_return r;
  }
  async::Task<docdb::QueryResponse> runQuery(const QString& idToken, const docdb::Query& query) override {
    docdb::QueryResponse r = co_await inner_.runQuery(idToken, query);
    *documents_ += qint64(r.documents.size());
    co_return r;
  }
  async::Task<qint64> count(const QString& idToken, const docdb::Query& query) override {
    // The answer is a number and carries no documents, so the inner task is handed on without a
    // coroutine of its own. commit does the same.
    return inner_.count(idToken, query);
  }
  async::Task<docdb::CommitResponse> commit(const QString& idToken, const QList<docdb::Write>& writes,
                                            const QString& batchKey) override {
    return inner_.commit(idToken, writes, batchKey);
  }
  // Counts the watch when it is started, then wraps the callback. The wrapper holds its own
  // reference to the document counter, and adds an event's documents before forwarding it, so a
  // listener that reads the total already sees them.
  docdb::WatchId watch(const QString& idToken, const docdb::WatchTarget& target, WatchCallback onEvent) override {
    ++*watches_;
    return inner_.watch(
        idToken, target,
        [documents = documents_, onEvent = std::move(onEvent)](const std::shared_ptr<const docdb::WatchEvent>& event) {
          *documents += qint64(event->documents.size());
          onEvent(event);
        });
  }
  void unwatch(docdb::WatchId id) override { inner_.unwatch(id); }
  bool isConnected() const override { return inner_.isConnected(); }
  async::Stream<bool> connectionChanges() override { return inner_.connectionChanges(); }

  int requestsSent() const { return inner_.requestsSent(); }
  qint64 documentsReceived() const { return *documents_; }
  qint64 watchesStarted() const { return *watches_; }

 private:
  backend::InProcessTransport inner_;
  // Shared with the watch callbacks, which may outlive a call.
  std::shared_ptr<qint64> documents_ = std::make_shared<qint64>(0);
  std::shared_ptr<qint64> watches_ = std::make_shared<qint64>(0);
};

// One device's view of the backend: its own tokens, transport counters and cache file. `db` keeps
// raw pointers to `tokens` and `transport`, so it must stay declared after them to be destroyed
// before them.
struct Client {
  bench::BenchTokens tokens;
  CountingTransport transport;
  std::unique_ptr<docdb::Database> db;
  Client(backend::InProcessServer& server, const QString& cacheFile) : tokens(kMe), transport(server) {
    docdb::DatabaseSettings settings;
    settings.cacheFile = cacheFile;
    settings.transport = &transport;
    settings.tokenSource = &tokens;
    db = std::make_unique<docdb::Database>(settings);
  }
};

// Runs one query against the server and blocks, turning the event loop, until it ends. The result
// is the number of documents, or -1 when the read threw; -2 marks a read still pending, a value no
// size can take.
int readOnce(docdb::QueryReference query) {
  int size = -2;
  // The query and the result pointer are parameters, not captures: parameters are kept in the
  // coroutine's frame, while captures would vanish with this temporary lambda at the first
  // suspension.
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

void BM_Profile_ScreenFirstFullFrame(benchmark::State& state) {
  Backend backend;
  std::vector<double> a, b, requestsAtFrame, requestsAfterCleanup, documentsAtFrame, documentsAfterCleanup,
      watchesAtFrame, documentsBeforeCleanup;
  int k = 0;
  for (auto _ : state) {
    // A new cache file per iteration, so nothing read earlier can answer for the server. Iteration
    // 0 uses a0.cache here and, as k has then moved on, b1.cache for the reference. Opening the
    // client is outside the measured time in both cases.
    Client client(*backend.server, backend.dir.filePath(QStringLiteral("a%1.cache").arg(k++)));
    platform::device::MemoryPreferencesStore prefs;
    dorv::auth::AppUser me;
    me.uid = kMe;
    me.displayName = QStringLiteral("Me");
    // The container receives raw pointers to the database and the preferences. Both live outside
    // the block below, so the scope and its screen are gone before them.
    std::vector<state::Override> overrides{
        core::databaseProvider.overrideWithValue(client.db.get()),
        dorv::auth::currentUserProvider.overrideWithValue(std::optional<dorv::auth::AppUser>(me)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs)};
    QElapsedTimer t;
    // Started before the container is built, so (a) includes creating the providers and the
    // widgets, not just the reads.
    t.start();
    {
      state::ProviderScope scope(std::make_unique<state::ProviderContainer>(overrides));
      state::Scope<core::GradeScale>::provide(&scope, core::GradeScale::font);
      scope.resize(800, 1000);
      auto* screen = new profile::ProfileScreen(1);
      scope.setChild(screen);
      scope.show();
      // The clean-up starts after the first paint, which comes before the full frame: the documents
      // read until it starts are the screen's own.
      double beforeCleanup = -1;
      // Besides testing for the full frame, this notes the document count at the first poll that
      // sees a clean-up started. That step comes before the early returns, because the clean-up
      // can begin while the list is still incomplete; the -1 keeps later polls from overwriting
      // it.
      const auto complete = [&] {
        if (beforeCleanup < 0 && screen->cleanupsStarted() > 0)
          beforeCleanup = double(client.transport.documentsReceived());
        // Looked up again at each poll, since the tab, its list and the card may not exist yet.
        auto* tab = screen->findChild<profile::MyRoutesTab*>();
        if (!tab || !tab->list() || tab->list()->shownCount() != kRoutes) return false;
        // r99 is the newest route. Its wallName stays empty until the wall's own document is
        // known, so a filled list alone does not end the wait.
        auto* card = screen->findChild<routes::RouteCard*>(QStringLiteral("createdRouteCard_r99"));
        return card && card->input().wallName.has_value();
      };
      if (!runUntil(complete)) {
        state.SkipWithError("the created tab never listed every route with its wall");
        return;
      }
      // grab() renders the widget tree synchronously, which puts the painting inside the time read
      // on the next line.
      benchmark::DoNotOptimize(scope.grab().width());
      a.push_back(double(t.nsecsElapsed()) / 1e6);
      // No events are processed between the clock reading and these three counters, so they
      // describe the same moment as the time.
      requestsAtFrame.push_back(client.transport.requestsSent());
      documentsAtFrame.push_back(double(client.transport.documentsReceived()));
      watchesAtFrame.push_back(double(client.transport.watchesStarted()));
      // The clean-up after the first frame: its walls read.
      if (!runUntil([&] { return screen->cleanupsStarted() == 1; })) {
        state.SkipWithError("the clean-up never started");
        return;
      }
      // Keeps the event loop turning for 300 ms so that the clean-up's reads can arrive. A
      // clean-up that takes longer would be counted in part.
      QElapsedTimer settle;
      settle.start();
      runUntil([&] { return settle.elapsed() > 300; });
      requestsAfterCleanup.push_back(client.transport.requestsSent());
      documentsBeforeCleanup.push_back(beforeCleanup);
      documentsAfterCleanup.push_back(double(client.transport.documentsReceived()));
    }
    // A second client with an empty cache: sharing the first one would let documents the screen
    // has already loaded speed up the reference.
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("b%1.cache").arg(k)));
    t.restart();
    // Searches the routes collections under all walls at once. The check below also catches the -1
    // and -2 of a failed or unfinished read.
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
  state.counters["requests_at_frame"] = median(requestsAtFrame);
  state.counters["requests_after_cleanup"] = median(requestsAfterCleanup);
  state.counters["watches_at_frame"] = median(watchesAtFrame);
  state.counters["documents_before_cleanup"] = median(documentsBeforeCleanup);
  state.counters["documents_at_frame"] = median(documentsAtFrame);
  state.counters["documents_after_cleanup"] = median(documentsAfterCleanup);
}
// The framework's own time per iteration also contains the 300 ms wait and the reference read, so
// compare a_ms and b_ms instead. With five iterations the medians are the third smallest values.
BENCHMARK(BM_Profile_ScreenFirstFullFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
