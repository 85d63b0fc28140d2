// A query of 1,000 documents whose read rule looks up their parent document (a route's rule reads
// its wall's creator and hidden flag) against the same query whose rule looks nothing up (it reads
// the same two fields from each document itself), in the same store and the same run. The lookup is
// paid once per request, so the two should be close. Run with
//   --benchmark_filter='RuleLookup' --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// and compare the medians (BM_RuleLookup_Parent against BM_RuleLookup_None).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/backend/server_store.h"

using namespace dorv::platform;
using namespace dorv::platform::docdb;
using backend::AccessRules;
using backend::Caller;
using backend::QueryResult;
using backend::ReadRequest;
using backend::ServerStore;

namespace {

constexpr int kRoutes = 1000;

bool visibleTo(const Caller& caller, const std::optional<Document>& holder) {
  return caller.signedIn() && holder &&
         (!holder->data.value(QStringLiteral("hidden")).toBool() ||
          holder->data.value(QStringLiteral("creatorId")) == Value(caller.uid));
}

AccessRules benchRules() {
  AccessRules rules;
  rules.allowRead(QStringLiteral("walls/{wallId}/routes/{routeId}"), [](const ReadRequest& r) {
    return visibleTo(r.caller, r.get(QStringLiteral("walls/") + r.params.value(QStringLiteral("wallId"))));
  });
  rules.allowRead(QStringLiteral("gyms/{wallId}/routes/{routeId}"), [](const ReadRequest& r) {
    return visibleTo(r.caller, r.resource ? std::optional<Document>(*r.resource) : std::nullopt);
  });
  return rules;
}

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<ServerStore> store;
  Caller reader = Caller::user("bench");

  Fixture() {
    store = std::make_unique<ServerStore>(dir.filePath("store.db"), benchRules());
    QList<Write> writes{Write::set("walls/w1", Map{{"creatorId", Value("setter")}, {"hidden", Value(false)}})};
    for (const char* parent : {"walls/w1", "gyms/w1"}) {
      for (int i = 0; i < kRoutes; ++i) {
        writes << Write::set(QStringLiteral("%1/routes/r%2").arg(QLatin1String(parent)).arg(i, 4, 10, QLatin1Char('0')),
                             Map{{"name", Value(QStringLiteral("Route %1").arg(i))},
                                 {"grade", Value(i % 17)},
                                 {"creatorId", Value("setter")},
                                 {"hidden", Value(false)}});
        if (writes.size() == kMaxBatchWrites) {
          store->commit(Caller::backendService(), writes);
          writes.clear();
        }
      }
    }
    if (!writes.isEmpty()) store->commit(Caller::backendService(), writes);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void runQuery(benchmark::State& state, const QString& collection) {
  Fixture& f = fixture();
  const Query query = Query::collection(collection);
  for (auto _ : state) {
    QueryResult r = f.store->runQuery(f.reader, query);
    if (r.documents.size() != size_t(kRoutes)) state.SkipWithError("the rule left documents out");
    benchmark::DoNotOptimize(r.documents.data());
  }
  state.counters["lookups"] = double(f.store->lastQueryStats().lookupReads);
}

void BM_RuleLookup_Parent(benchmark::State& state) { runQuery(state, QStringLiteral("walls/w1/routes")); }
void BM_RuleLookup_None(benchmark::State& state) { runQuery(state, QStringLiteral("gyms/w1/routes")); }

}  // namespace

BENCHMARK(BM_RuleLookup_Parent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuleLookup_None)->Unit(benchmark::kMicrosecond);
