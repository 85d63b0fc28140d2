// The signed-in user's friend set on the real path: a server store with the follows' access rules
// behind an in-process server and transport, a database client on it, the follows repository over
// that client and friendIdsProvider listened to in a provider container. The user has 5,000
// followers and follows 5,000 users; 2,500 of them are both, so the friend set starts at 2,500.
//  - BM_Follows_FollowToFriendSet: each iteration one follow makes a friend and the next one's
//    ending takes that friend away again, timed from the call until the listened friend set shows
//    the change (a); paired in the same iteration with the bare combine of the two 5,000-id lists
//    that the provider runs (friendsOf, b). The write's confirmation by the server settles outside
//    the timed part. by_other:0: the user follows back one of their followers from their own
//    client (the set changes on the client's own write); by_other:1: a user whom the user follows
//    follows them back from a client of their own (the change comes from the server).
//    Counters: the medians of a and b and of their ratio, the friend set's size, the documents on
//    the server, the resident memory the set-up added up to the first full set (rss_setup_MB), its
//    growth over the iterations (rss_growth_MB) and the process's peak (peak_MB). A later run in
//    the same process reuses memory an earlier one gave back, so rss_setup_MB is the set-up's own
//    figure only in the first run.
// Run: build/ci/bench/bench --benchmark_filter=Follow
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "bench/support/bench_tokens.h"
#include "features/follows/backend/follows_rules.h"
#include "features/follows/data/follow_repository_impl.h"
#include "features/follows/presentation/follow_providers.h"
#include "platform/async/task.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"

using namespace dorv;
using namespace dorv::platform;
using platform::state::AsyncValue;

namespace {

constexpr int kFollowers = 5000;
constexpr int kFollowed = 5000;
constexpr int kMutual = 2500;
const QString kMe = QStringLiteral("me");

qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Follower i is "f<i>"; the user follows followers 0..kMutual-1 back and kFollowed-kMutual others
// ("g<i>"), so followers kMutual.. are the ones a new follow makes friends.
QString follower(int i) { return QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')); }
QString followed(int i) { return i < kMutual ? follower(i) : QStringLiteral("g%1").arg(i, 5, 10, QLatin1Char('0')); }

docdb::Write followDoc(const QString& from, const QString& to) {
  return docdb::Write::set(
      QStringLiteral("follows/") + follows::FollowRepository::docId(from, to),
      docdb::Map{{"followerId", from},
                 {"followedId", to},
                 {"createdAt", docdb::Value(docdb::Timestamp::fromMicros(1'780'000'000'000'000))}});
}

int seed(backend::ServerStore& store) {
  QList<docdb::Write> batch;
  int documents = 0;
  const auto add = [&](docdb::Write w) {
    batch << std::move(w);
    ++documents;
    if (batch.size() == docdb::kMaxBatchWrites) {
      store.commit(backend::Caller::backendService(), batch);
      batch.clear();
    }
  };
  for (int i = 0; i < kFollowers; ++i) add(followDoc(follower(i), kMe));
  for (int i = 0; i < kFollowed; ++i) add(followDoc(kMe, followed(i)));
  if (!batch.isEmpty()) store.commit(backend::Caller::backendService(), batch);
  store.prepareIndexes(docdb::Query::collection("follows").where("followerId", "==", docdb::Value(kMe)));
  store.prepareIndexes(docdb::Query::collection("follows").where("followedId", "==", docdb::Value(kMe)));
  return documents;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Client {
  bench::BenchTokens tokens;
  backend::InProcessTransport transport;
  std::unique_ptr<docdb::Database> db;
  Client(backend::InProcessServer& server, const QString& uid, const QString& cacheFile)
      : tokens(uid), transport(server) {
    docdb::DatabaseSettings settings;
    settings.cacheFile = cacheFile;
    settings.transport = &transport;
    settings.tokenSource = &tokens;
    db = std::make_unique<docdb::Database>(settings);
  }
};

void BM_Follows_FollowToFriendSet(benchmark::State& state) {
  const bool byOther = state.range(0) == 1;
  const qint64 rssBefore = statusKb("VmRSS:");
  QTemporaryDir dir;
  backend::AccessRules rules = backend::AccessRules::defaults();
  follows::addFollowsRules(rules);
  auto store = std::make_unique<backend::ServerStore>(dir.filePath("server.db"), std::move(rules));
  const int documents = seed(*store);
  backend::InProcessServer server(std::move(store), [](const QString& token) -> std::optional<backend::Caller> {
    return backend::Caller::user(token.mid(6));
  });
  Client me(server, kMe, dir.filePath("me.cache"));
  auto repository = std::make_shared<follows::FollowRepositoryImpl>(*me.db);
  // The few users the changes are about. For by_other those the user follows who do not follow
  // them, each on a client of its own, connected (one read from the server) before anything is timed.
  constexpr int kTurnUsers = 5;
  std::map<QString, std::unique_ptr<Client>> others;
  if (byOther) {
    for (int j = 0; j < kTurnUsers; ++j) {
      const QString uid = followed(kMutual + j);
      auto client = std::make_unique<Client>(server, uid, dir.filePath(uid + ".cache"));
      bool read = false;
      async::detach([](async::Task<docdb::DocumentSnapshot> get, bool* done) -> async::Task<void> {
        try {
          co_await get;
        } catch (...) {
        }
        *done = true;
      }(client->db->doc("follows/" + follows::FollowRepository::docId(uid, kMe)).get(docdb::Source::Server), &read));
      if (!runUntil([&] { return read; })) {
        state.SkipWithError("another user's client never reached the server");
        return;
      }
      others[uid] = std::move(client);
    }
  }

  state::ProviderContainer container(std::vector<state::Override>{
      follows::followRepositoryProvider.overrideWithValue(std::shared_ptr<follows::FollowRepository>(repository)),
      follows::followsUidProvider.overrideWithValue(std::optional<QString>(kMe))});
  int friends = -1;
  const auto listening = container.listen(
      follows::friendIdsProvider,
      [&](const AsyncValue<QSet<QString>>*, const AsyncValue<QSet<QString>>& next) {
        if (!next.hasError() && next.valueOrNull()) friends = int(next.valueOrNull()->size());
      },
      true);
  if (!runUntil([&] { return friends == kMutual; })) {
    state.SkipWithError("the friend set never reached its first full size");
    return;
  }
  const qint64 rssReady = statusKb("VmRSS:");

  // The reference's input: the two lists the provider combines, as the repository delivers them.
  QStringList following, followers;
  for (int i = 0; i < kFollowed; ++i) following << followed(i);
  for (int i = 0; i < kFollowers; ++i) followers << follower(i);
  const auto followingValue = AsyncValue<QStringList>::data(following);
  const auto followersValue = AsyncValue<QStringList>::data(followers);

  std::vector<double> change, combine, ratios;
  int k = 0;
  for (auto _ : state) {
    // Follower kMutual + n is followed back (or followed user kMutual + n follows back) on an even
    // turn, and that follow ends on the next.
    const int n = kMutual + (k / 2) % kTurnUsers;
    const bool adding = k % 2 == 0;
    const int expected = adding ? kMutual + 1 : kMutual;
    const QString from = byOther ? followed(n) : kMe;
    const QString to = byOther ? kMe : follower(n);
    std::shared_ptr<follows::FollowRepository> writer = repository;
    if (byOther) writer = std::make_shared<follows::FollowRepositoryImpl>(*others.at(from)->db);
    QElapsedTimer t;
    t.start();
    async::Task<void> write = adding ? writer->follow(from, to) : writer->unfollow(from, to);
    bool confirmed = false;
    async::detach([](async::Task<void> w, bool* done) -> async::Task<void> {
      try {
        co_await w;
      } catch (...) {
      }
      *done = true;
    }(std::move(write), &confirmed));
    if (!runUntil([&] { return friends == expected; })) {
      state.SkipWithError("the friend set never showed the change");
      return;
    }
    const qint64 shown = t.nsecsElapsed();
    t.restart();
    benchmark::DoNotOptimize(follows::friendsOf(followingValue, followersValue));
    const qint64 combined = t.nsecsElapsed();
    state.SetIterationTime(double(shown) / 1e9);
    change.push_back(double(shown) / 1e3);
    combine.push_back(double(combined) / 1e3);
    ratios.push_back(change.back() / std::max(combine.back(), 1e-3));
    // The server's confirmation settles before the next change, so iterations do not overlap.
    if (!runUntil([&] { return confirmed; })) {
      state.SkipWithError("the write was never confirmed");
      return;
    }
    ++k;
  }
  const qint64 rssAfter = statusKb("VmRSS:");
  state.counters["a_change_us"] = median(change);
  state.counters["b_combine_us"] = median(combine);
  state.counters["ratio"] = median(ratios);
  state.counters["friends"] = double(friends);
  state.counters["documents"] = double(documents);
  state.counters["rss_setup_MB"] = double(rssReady - rssBefore) / 1024;
  state.counters["rss_growth_MB"] = double(rssAfter - rssReady) / 1024;
  state.counters["peak_MB"] = double(statusKb("VmHWM:")) / 1024;
}
BENCHMARK(BM_Follows_FollowToFriendSet)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"by_other"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace
