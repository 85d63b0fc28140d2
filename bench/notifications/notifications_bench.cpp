// A new route of a user with 5,000 followers, each with "New routes by people I follow" on, on
// the server store with the routes', walls', follows' and notifications' rules:
//  - BM_Notifications_RouteFanOut: each iteration commits one new route (a) on a store with the
//    notifications' triggers, which write one notification per follower in commits of at most
//    500 inside the route's commit; paired in the same iteration with the same route's commit on
//    a store without them (b).
// Counters: the medians of a and b and of their ratio; the notifications written per route
// (counted on the store).
// Run: build/ci/bench/bench --benchmark_filter=Notifications
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "features/follows/backend/follows_rules.h"
#include "features/notifications/backend/notifications_rules.h"
#include "features/notifications/backend/notifications_triggers.h"
#include "features/routes/backend/routes_rules.h"
#include "features/walls/backend/walls_rules.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"

using namespace dorv;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::docdb::Map;
using platform::docdb::Query;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;

namespace {

constexpr int kFollowers = 5000;
constexpr qint64 kNow = 1'780'000'000'000'000;

struct Store {
  QTemporaryDir dir;
  std::unique_ptr<ServerStore> store;

  explicit Store(bool notify) {
    AccessRules rules;
    walls::addWallsRules(rules);
    routes::addRoutesRules(rules);
    follows::addFollowsRules(rules);
    notifications::addNotificationsRules(rules);
    store = std::make_unique<ServerStore>(dir.filePath("store.db"), rules, [] { return Timestamp::fromMicros(kNow); });
    if (notify) notifications::addNotificationsTriggers(*store);
    QList<Write> writes{Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "setter"}}),
                        Write::set("users/creator", Map{{"displayName", "Ada"}})};
    for (int i = 0; i < kFollowers; ++i) {
      const QString uid = QStringLiteral("f%1").arg(i);
      writes.append(Write::set("follows/" + uid + "_creator", Map{{"followerId", uid}, {"followedId", "creator"}}));
      writes.append(Write::set("userPrefs/" + uid, Map{{"notify", Map{{"followedNewRoute", true}}}}));
      if (writes.size() >= 400) {
        store->commit(Caller::backendService(), writes);
        writes.clear();
      }
    }
    store->commit(Caller::backendService(), writes);
  }
  qint64 newRoute(int n) {
    QElapsedTimer timer;
    timer.start();
    store->commit(
        Caller::backendService(),
        {Write::set(QStringLiteral("walls/w1/routes/r%1").arg(n),
                    Map{{"creatorId", "creator"}, {"name", QStringLiteral("Route %1").arg(n)}, {"grade", "6a"}})});
    return timer.nsecsElapsed() / 1000;
  }
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_Notifications_RouteFanOut(benchmark::State& state) {
  Store notifying(true);
  Store plain(false);
  std::vector<double> fanOut, bare, ratios;
  int n = 0;
  qint64 written = 0;
  for (auto _ : state) {
    const double a = double(notifying.newRoute(n));
    const double b = double(plain.newRoute(n));
    ++n;
    fanOut.push_back(a);
    bare.push_back(b);
    ratios.push_back(a / std::max(1.0, b));
  }
  // Counted on the store after the timed part: every follower should have one per route.
  for (int i = 0; i < kFollowers; ++i)
    written += notifying.store->count(Caller::backendService(),
                                      Query::collection(QStringLiteral("users/f%1/notifications").arg(i)));
  state.counters["a_fanout_us"] = median(fanOut);
  state.counters["b_bare_us"] = median(bare);
  state.counters["ratio"] = median(ratios);
  state.counters["routes"] = double(n);
  state.counters["written_per_route"] = double(written) / std::max(1, n);
}

}  // namespace

BENCHMARK(BM_Notifications_RouteFanOut)->Unit(benchmark::kMillisecond)->Iterations(5);
