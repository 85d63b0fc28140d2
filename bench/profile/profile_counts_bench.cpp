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
//  - BM_Profile_OverviewFirstFrame: a second climber with 10,000 statistics, 5,000 of them sends;
//    from placing ProfileOverviewTab in a fresh container and client until its record shows all
//    5,000 sends and the tab is painted (a); paired with one server read of the 10,000 statistics
//    (b, the data that frame needs). Its lists arrive as query snapshots and are decoded there.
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
#include "core/constants/grade_scales.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/follows/backend/follows_rules.h"
#include "features/moderation/backend/moderation_rules.h"
#include "features/profile/presentation/profile_overview.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/users/backend/users_rules.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include <QLabel>
#include <QPixmap>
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

// Fills an in-process server once per benchmark call, then in each iteration connects a client
// with a new cache file and pumps the event loop until a provider or widget shows the full
// expected result. That time is a; b is a direct server read of the matching documents through a
// second new client. Both are gathered per iteration and reduced to medians after the loop. A
// result that stays incomplete, or a reference read of the wrong size, ends the benchmark with an
// error and no counters.
constexpr int kRoutes = 1000;
const QString kMe = QStringLiteral("me");
const QString kLong = QStringLiteral("long");
const char* kGrades[] = {"5", "6A", "6B", "6C", "7A", "?", "P"};

// Waits by processing events on the calling thread, since the awaited work is delivered through
// that loop. The condition is tested before the time limit, so one that already holds returns true
// at once; false means the limit passed, two minutes by default.
bool runUntil(const std::function<bool()>& done, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper middle value: of ten samples, the sixth smallest. No samples give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

QString wallOf(int i) { return QStringLiteral("w%1").arg(i % 20); }
// Pads to four digits, so 7 becomes "r0007".
QString routeOf(int i) { return QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')); }

// The server with the climber's walls, routes and statistics.
struct Backend {
  // Declared first so that it outlives the server, whose database file lies inside it. The
  // clients' cache files are placed here too.
  QTemporaryDir dir;
  std::unique_ptr<backend::InProcessServer> server;
  Backend() {
    // The rules must be complete before the store is made, because they are moved into it.
    backend::AccessRules rules = backend::AccessRules::defaults();
    walls::addWallsRules(rules);
    routes::addRoutesRules(rules);
    follows::addFollowsRules(rules);
    users::addUsersRules(rules);
    moderation::addModerationRules(rules);
    auto store = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), std::move(rules));
    QList<docdb::Write> batch;
    // Collects writes and commits whenever the batch reaches the database's limit. A shorter
    // remainder stays in the batch, so the fill must end with a commit of its own.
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
      // The two tags are two places apart in a list of seven, so they always differ: route 0 gets
      // "Crimp" and "Pinch", route 6 wraps round to the last tag and "Sloper".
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
    // The second climber's long history: 10,000 records, every other one a send.
    add(docdb::Write::set("users/" + kLong, {{"uid", kLong}, {"displayName", "Long"}}));
    // The _i suffix keeps the records apart although the route numbers repeat after 1,000: i = 0
    // and i = 1000 give "r0000_0" and "r0000_1000". No route documents are written under these
    // ids, so this climber has statistics only.
    for (int i = 0; i < 10000; ++i)
      add(docdb::Write::set("userRouteStats/" + kLong + "_" + routeOf(i % kRoutes) + QStringLiteral("_%1").arg(i),
                            {{"uid", kLong},
                             {"routeId", routeOf(i % kRoutes) + QStringLiteral("_%1").arg(i)},
                             {"wallId", wallOf(i)},
                             {"sent", i % 2 == 0},
                             {"attempts", i % 7},
                             {"originalGrade", kGrades[i % 7]}}));
    // Commits what is left after the last full batch; without it the final records would be absent
    // and the expected totals never reached.
    if (!batch.isEmpty()) store->commit(backend::Caller::backendService(), batch);
    server = std::make_unique<backend::InProcessServer>(
        std::move(store),
        [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); });
  }
};

// A signed-in connection with its own cache file. The database holds plain pointers to the
// transport and tokens, so it is declared last and destroyed first. Give each client an unused
// cache file, or it could start with documents from an earlier one.
struct Client {
  bench::BenchTokens tokens;
  backend::InProcessTransport transport;
  std::unique_ptr<docdb::Database> db;
  Client(backend::InProcessServer& server, const QString& cacheFile, const QString& uid = kMe)
      : tokens(uid), transport(server) {
    docdb::DatabaseSettings settings;
    settings.cacheFile = cacheFile;
    settings.transport = &transport;
    settings.tokenSource = &tokens;
    db = std::make_unique<docdb::Database>(settings);
  }
};

// The overrides hold a bare pointer to the client's database, so the client must outlive any
// container made from them. The callers ensure this by declaring the client first.
std::vector<state::Override> overridesFor(Client& client, const QString& uid = kMe) {
  dorv::auth::AppUser me;
  me.uid = uid;
  me.displayName = QStringLiteral("Me");
  return {core::databaseProvider.overrideWithValue(client.db.get()),
          dorv::auth::currentUserProvider.overrideWithValue(std::optional<dorv::auth::AppUser>(me))};
}

// One server read of a query: the number of documents, or -1 on a failure.
int readOnce(docdb::QueryReference query) {
  // -2 means still waiting. Both a document count and the failure value -1 differ from it, so
  // either one ends the wait below.
  int size = -2;
  // The query and the output pointer are passed as parameters, not captured: parameters are kept
  // in the coroutine's frame, while captures would die with the temporary lambda at its first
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

void BM_Profile_MyRouteCount(benchmark::State& state) {
  Backend backend;
  std::vector<double> a, b;
  int k = 0;
  for (auto _ : state) {
    // The client and container are made before the timer starts, so a covers the listening and not
    // the set-up. The number in the file name gives every iteration a cold cache.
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
    // Waits for the exact total, so a loading state or a partial count doesn't stop the clock.
    if (!runUntil([&] { return count == kRoutes; })) {
      state.SkipWithError("the count never reached every route");
      return;
    }
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    // A second client with its own cache, so the reference can't profit from what the first one
    // fetched. It is made before the timer restarts.
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("b%1.cache").arg(k)));
    t.restart();
    // A collection group query, because the routes lie in separate subcollections under 20 walls.
    const int read = readOnce(other.db->collectionGroup("routes").where("creatorId", "==", docdb::Value(kMe)));
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    if (read != kRoutes) {
      state.SkipWithError("the reference read did not see every route");
      return;
    }
  }
  state.counters["a_ms"] = median(a);
  state.counters["b_ms"] = median(b);
  // The ratio of the two medians, not the median of each iteration's ratio; the test avoids
  // dividing by zero.
  state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}
// A fixed iteration count keeps the library from calling the function again with growing counts,
// each of which would refill the server with some 12,000 documents. The time the library prints
// spans whole iterations, a and b together with their set-up, so read the counters for the
// comparison.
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
          // Summed afresh on each update, because every value carries the whole map so far and
          // adding to the previous total would count tags twice.
          int total = 0;
          for (const auto& [tag, n] : *v.valueOrNull()) total += n;
          tagged = total;
        },
        true);
    // Each route carries two tags; the generator's (the seventh) is not counted.
    int expected = 0;
    // Comes to 1,715: of 2,000 tags, 142 routes carry the uncounted one first (i % 7 is 6) and 143
    // carry it second (i % 7 is 4).
    for (int i = 0; i < kRoutes; ++i) expected += (i % 7 != 6) + ((i + 2) % 7 != 6);
    if (!runUntil([&] { return tagged == expected; })) {
      state.SkipWithError("the tag map never counted every send");
      return;
    }
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("s%1.cache").arg(k)));
    t.restart();
    // The collection also holds the second climber's 10,000 records; the uid filter leaves the
    // 1,000 of this one.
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

void BM_Profile_OverviewFirstFrame(benchmark::State& state) {
  Backend backend;
  std::vector<double> a, b;
  int k = 0;
  for (auto _ : state) {
    Client client(*backend.server, backend.dir.filePath(QStringLiteral("o%1.cache").arg(k++)), kLong);
    platform::device::MemoryPreferencesStore prefs;
    std::vector<state::Override> overrides = overridesFor(client, kLong);
    overrides.push_back(core::sharedPreferencesProvider.overrideWithValue(&prefs));
    QElapsedTimer t;
    t.start();
    {
      state::ProviderScope scope(std::make_unique<state::ProviderContainer>(overrides));
      // Provided before the tab is created, so the scale is in place when the tab first looks for
      // it.
      state::Scope<core::GradeScale>::provide(&scope, core::GradeScale::font);
      scope.resize(420, 1400);
      dorv::auth::AppUser user;
      user.uid = kLong;
      auto* tab = new profile::ProfileOverviewTab(user);
      scope.setChild(tab);
      scope.show();
      // The tile is looked up again on each poll and may be missing at first, which counts as not
      // ready. Besides the 5,000 sends, it asks for attempts above zero, so the sends label alone
      // doesn't end the wait.
      const auto complete = [&] {
        QWidget* tile = tab->findChild<QWidget*>(QStringLiteral("statSends"));
        QLabel* value = tile ? tile->findChild<QLabel*>(QStringLiteral("statValue")) : nullptr;
        return value && value->text() == QStringLiteral("5000") && tab->stats().attempts > 0;
      };
      if (!runUntil(complete)) {
        state.SkipWithError("the overview never showed every send");
        return;
      }
      // Grabbing renders the widget tree into a pixmap at once, so a includes the painting and
      // doesn't depend on when the window system would ask for it.
      benchmark::DoNotOptimize(scope.grab().width());
      a.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    Client other(*backend.server, backend.dir.filePath(QStringLiteral("p%1.cache").arg(k)), kLong);
    t.restart();
    const int read = readOnce(other.db->collection("userRouteStats").where("uid", "==", docdb::Value(kLong)));
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    if (read != 10000) {
      state.SkipWithError("the reference read did not see every record");
      return;
    }
  }
  state.counters["a_ms"] = median(a);
  state.counters["b_ms"] = median(b);
  state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}
// Five iterations, so the medians are the third smallest samples.
BENCHMARK(BM_Profile_OverviewFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
