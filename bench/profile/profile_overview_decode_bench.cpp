// The own profile's overview over a long live history, fed the way the database feeds it: a query
// snapshot of 5,000 sends and one of 10,000 statistics, then one change to a single record.
//  - BM_Profile_OverviewLiveLists: (a) both lists decoded incrementally through
//    core::decodeSnapshots (the first snapshot whole, later ones a change at a time) and the record
//    computed, to the first complete result and again after one change; paired in the same
//    iteration with (b) the same lists decoded whole from every snapshot, the reference.
//    Counters: a_first_ms, a_change_ms, b_first_ms, b_change_ms and the decodes of each path.
// Run: build/ci/bench/bench --benchmark_filter=Profile_OverviewLiveLists
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/data/snapshot_decoding.h"
#include "features/profile/domain/overview_stats.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/stream.h"
#include "platform/docdb/client/snapshots.h"

using namespace dorv;

namespace {

using platform::docdb::DocumentChange;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;

const char* kGrades[] = {"5", "6A", "6A+", "6B", "6C", "7A", "7B", "?", "P"};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

DocumentSnapshot record(int i, int attempts) {
  const QString path = QStringLiteral("userRouteStats/u_r%1").arg(i);
  platform::docdb::LocalDocument doc;
  doc.document.path = path;
  doc.document.data = {{"uid", "u"},
                       {"routeId", QStringLiteral("r%1").arg(i)},
                       {"wallId", QStringLiteral("w%1").arg(i % 40)},
                       {"sent", i % 2 == 0},
                       {"attempts", attempts},
                       {"originalGrade", QString::fromLatin1(kGrades[i % 9])},
                       {"routeName", QStringLiteral("Route %1").arg(i)}};
  return DocumentSnapshot(path, doc, false);
}

// The first snapshot of a listener (every document added) and the next one with record `changed`
// given one more attempt.
struct Feed {
  QuerySnapshot first, next;
};
Feed feedOf(bool sendsOnly, int changed) {
  QuerySnapshot::DocumentList docs;
  std::vector<DocumentChange> added;
  int at = -1;
  for (int i = 0; i < 10000; ++i) {
    if (sendsOnly && i % 2 != 0) continue;
    if (i == changed) at = int(docs.size());
    added.push_back({DocumentChange::Type::Added, record(i, i % 7), -1, int(docs.size())});
    docs.push_back(record(i, i % 7));
  }
  Feed feed{QuerySnapshot(docs, std::move(added), {}), {}};
  QuerySnapshot::DocumentList after = docs;
  const DocumentSnapshot bumped = record(changed, changed % 7 + 1);
  after.set(size_t(at), bumped);
  feed.next = QuerySnapshot(after, {{DocumentChange::Type::Modified, bumped, at, at}}, {});
  return feed;
}

void BM_Profile_OverviewLiveLists(benchmark::State& state) {
  const int changed = 4242;  // a send, so both lists change
  const Feed sends = feedOf(true, changed), records = feedOf(false, changed);
  const QSet<QString> dismissed;
  int decodesA = 0, decodesB = 0;
  const auto decodeA = [&decodesA](const DocumentSnapshot& d) {
    ++decodesA;
    return routes::RouteStat::fromMap(d.data());
  };
  std::vector<double> aFirst, aChange, bFirst, bChange;
  int sendsShown = 0;
  for (auto _ : state) {
    decodesA = decodesB = 0;
    // (a) the incremental path.
    {
      platform::async::StreamController<QuerySnapshot> sendFeed, recordFeed;
      std::optional<QList<routes::RouteStat>> s, r;
      profile::OverviewStats stats;
      auto subS = core::decodeSnapshots<routes::RouteStat>(sendFeed.stream(), decodeA)
                      .listen([&](const QList<routes::RouteStat>& v) { s = v; });
      auto subR = core::decodeSnapshots<routes::RouteStat>(recordFeed.stream(), decodeA)
                      .listen([&](const QList<routes::RouteStat>& v) { r = v; });
      QElapsedTimer t;
      t.start();
      sendFeed.add(sends.first);
      recordFeed.add(records.first);
      stats = profile::computeOverviewStats(s, r, routes::ClimbScope::all, dismissed);
      aFirst.push_back(double(t.nsecsElapsed()) / 1e6);
      sendsShown = stats.sends;
      t.restart();
      sendFeed.add(sends.next);
      recordFeed.add(records.next);
      stats = profile::computeOverviewStats(s, r, routes::ClimbScope::all, dismissed);
      aChange.push_back(double(t.nsecsElapsed()) / 1e6);
      benchmark::DoNotOptimize(stats.attempts);
    }
    // (b) the reference: every snapshot decoded whole.
    {
      const auto whole = [&decodesB](const QuerySnapshot& snapshot) {
        QList<routes::RouteStat> out;
        out.reserve(snapshot.size());
        for (const DocumentSnapshot& d : snapshot.docs()) {
          ++decodesB;
          out.append(routes::RouteStat::fromMap(d.data()));
        }
        return out;
      };
      QElapsedTimer t;
      t.start();
      auto stats =
          profile::computeOverviewStats(whole(sends.first), whole(records.first), routes::ClimbScope::all, dismissed);
      bFirst.push_back(double(t.nsecsElapsed()) / 1e6);
      t.restart();
      stats = profile::computeOverviewStats(whole(sends.next), whole(records.next), routes::ClimbScope::all, dismissed);
      bChange.push_back(double(t.nsecsElapsed()) / 1e6);
      benchmark::DoNotOptimize(stats.attempts);
    }
  }
  if (sendsShown != 5000) state.SkipWithError("the record did not count every send");
  state.counters["a_first_ms"] = median(aFirst);
  state.counters["a_change_ms"] = median(aChange);
  state.counters["b_first_ms"] = median(bFirst);
  state.counters["b_change_ms"] = median(bChange);
  state.counters["a_decodes"] = decodesA;
  state.counters["b_decodes"] = decodesB;
}
BENCHMARK(BM_Profile_OverviewLiveLists)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
