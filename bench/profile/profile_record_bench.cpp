// The own profile's record and tag counts over a long history.
//  - BM_Profile_OverviewRecord: the overview's derived values (sends, attempts, flashes, rates,
//    levels, histogram and projects) over 5,000 sends among 10,000 records, 200 of them dismissed
//    (a); paired in the same iteration with the other climber's profile figures over the same
//    records as stored maps (b), the computation that screen has always run.
//  - BM_Profile_SentTagCounts: the tag counts of 1,000 sent routes from one statistics snapshot,
//    every route read through a reader that answers at once (a: first snapshot, 1,000 reads in
//    groups of 20; c: the next snapshot, all from the cache), paired with the bare count of the same
//    tag lists (b). Counters: the reads of each snapshot.
// Run: build/ci/bench/bench --benchmark_filter=Profile
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include "features/profile/domain/overview_stats.h"
#include "features/profile/domain/sent_tags.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/users/domain/profile_stats.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

using namespace dorv;

namespace {

const char* kGrades[] = {"5", "6A", "6A+", "6B", "6C", "7A", "7B", "?", "P"};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_Profile_OverviewRecord(benchmark::State& state) {
  QList<routes::RouteStat> records, sends;
  QList<platform::docdb::Map> maps;
  QSet<QString> dismissed;
  for (int i = 0; i < 10000; ++i) {
    routes::RouteStat s;
    s.routeId = QStringLiteral("r%1").arg(i);
    s.wallId = QStringLiteral("w%1").arg(i % 40);
    s.sent = i % 2 == 0;
    s.attempts = i % 7;
    s.originalGrade = QString::fromLatin1(kGrades[i % 9]);
    records.append(s);
    if (s.sent) sends.append(s);
    if (i % 50 == 1) dismissed.insert(s.routeId);
    maps.append({{"sent", s.sent}, {"attempts", s.attempts}, {"originalGrade", *s.originalGrade}});
  }
  std::vector<double> a, b;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const profile::OverviewStats mine =
        profile::computeOverviewStats(sends, records, routes::ClimbScope::all, dismissed);
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(mine.projects.size());
    t.restart();
    const users::ProfileStats theirs = users::computeProfileStats(maps);
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(theirs.sends);
  }
  state.counters["a_ms"] = median(a);
  state.counters["b_ms"] = median(b);
  state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}
BENCHMARK(BM_Profile_OverviewRecord)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_Profile_SentTagCounts(benchmark::State& state) {
  platform::docdb::QuerySnapshot::DocumentList list;
  QList<QStringList> tagLists;
  for (int i = 0; i < 1000; ++i) {
    const QString path = QStringLiteral("userRouteStats/u_r%1").arg(i);
    platform::docdb::LocalDocument doc;
    doc.document.path = path;
    doc.document.data = {{"wallId", "w"}, {"routeId", QStringLiteral("r%1").arg(i)}, {"sent", true}};
    list.insert(list.size(), platform::docdb::DocumentSnapshot(path, doc, false));
    tagLists.append({QStringLiteral("Crimp"), QStringLiteral("Tag %1").arg(i % 12), QStringLiteral("\u2728")});
  }
  const platform::docdb::QuerySnapshot snapshot(list, {}, {});
  std::vector<double> a, b, c;
  int firstReads = 0, laterReads = 0;
  for (auto _ : state) {
    platform::async::StreamController<platform::docdb::QuerySnapshot> sends;
    int reads = 0;
    auto counts =
        profile::sentTagCounts(sends.stream(), [&](QString, QString routeId) -> platform::async::Task<QStringList> {
          ++reads;
          co_return QStringList{QStringLiteral("Crimp"), QStringLiteral("Tag ") + routeId.right(1)};
        });
    int results = 0;
    auto sub = counts.listen([&](const profile::TagCounts&) { ++results; });
    QElapsedTimer t;
    t.start();
    sends.add(snapshot);
    a.push_back(double(t.nsecsElapsed()) / 1e6);
    firstReads = reads;
    t.restart();
    sends.add(snapshot);
    c.push_back(double(t.nsecsElapsed()) / 1e6);
    laterReads = reads - firstReads;
    t.restart();
    benchmark::DoNotOptimize(profile::countSentTags(tagLists).size());
    b.push_back(double(t.nsecsElapsed()) / 1e6);
    if (results != 2) state.SkipWithError("the counts did not arrive at once");
  }
  state.counters["a_ms"] = median(a);
  state.counters["c_cached_ms"] = median(c);
  state.counters["b_ms"] = median(b);
  state.counters["reads_first"] = firstReads;
  state.counters["reads_next"] = laterReads;
}
BENCHMARK(BM_Profile_SentTagCounts)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
