// The meetup lists on the server store with the meetups' read rules, 20,000 meetups of 2,000
// owners (a third friends-only, each with an audience of 50), the reader followed by 100 owners:
//  - BM_Invites_PublicUpcoming: the public upcoming query (200 by expiry), each document judged.
//  - BM_Invites_FriendsUpcoming: the friends' upcoming query, each document's follow looked up.
//  - BM_Invites_FriendsAfterFollowChange: one looked-up follow ends and comes back; the query runs
//    again whole, as a watch does then.
//  - BM_Invites_UpcomingUnderShield: what upcomingInvitesProvider computes from three lists of 200
//    with a content shield of 500 hidden users.
// Counters: rows read and lookups per run (counted, not timed).
// Run: build/ci/bench/bench --benchmark_filter=Invites
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "features/invites/backend/invites_rules.h"
#include "features/invites/presentation/invite_providers.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"

using namespace dorv;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Query;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;

namespace {

// Fills a server store with meetups and follows, then times one reader's list queries on it, and
// separately times the work of combining three ready-made lists. The three query benchmarks share
// a single store, built on first use with its indexes prepared before any timing. Each reports the
// size of its last result and the read counts of its last query. The shield benchmark touches no
// store: it works on lists and a hidden set built before its loop.
constexpr int kMeetups = 20000;
constexpr int kOwners = 2000;
constexpr qint64 kNow = 1'780'000'000'000'000;
constexpr qint64 kHour = 3600LL * 1'000'000;

struct Store {
  // Declared before the store so that it is destroyed after it: the database closes before its
  // directory is removed.
  QTemporaryDir dir;
  std::unique_ptr<ServerStore> store;
  Caller reader = Caller::user("reader");

  Store() {
    AccessRules rules;
    invites::addInvitesRules(rules);
    // The clock is pinned to kNow, the same instant the expiry times and queries are built from,
    // so results don't depend on the day of the run.
    store = std::make_unique<ServerStore>(dir.filePath("store.db"), rules, [] { return Timestamp::fromMicros(kNow); });
    QList<Write> writes;
    const auto flush = [&] {
      store->commit(Caller::backendService(), writes);
      writes.clear();
    };
    for (int i = 0; i < kMeetups; ++i) {
      const QString owner = QStringLiteral("o%1").arg(i % kOwners);
      const bool friendsOnly = i % 3 == 0;
      Array audience;
      // The reader takes the first audience place when i is also even, so in every sixth meetup: i
      // = 6 has "reader", i = 3 has "f0".
      if (friendsOnly)
        for (int f = 0; f < 50; ++f)
          audience.append(f == 0 && i % 2 == 0 ? QStringLiteral("reader") : QStringLiteral("f%1").arg(f));
      // Ids stay unique because i / kOwners numbers an owner's meetups: i = 2001 gives "o1_1".
      // Expiry runs from 10 hours before kNow to 489 hours after it, so where i % 500 is 10 or
      // less the strict "expiresAt" filter drops the meetup.
      writes.append(
          Write::set(QStringLiteral("invites/%1_%2").arg(owner).arg(i / kOwners),
                     Map{{"ownerId", owner},
                         {"place", QStringLiteral("Wall %1").arg(i)},
                         {"visibility", friendsOnly ? "friends" : "public"},
                         {"audience", Value(audience)},
                         {"expiresAt", Value(Timestamp::fromMicros(kNow + (i % 500) * kHour - 10 * kHour))}}));
      if (writes.size() == 500) flush();
    }
    // Only even owners, o0 to o198, follow the reader. Meetups with the reader in the audience
    // have an even i and so an even owner, which lets these follows match them.
    for (int o = 0; o < 100; ++o)
      writes.append(Write::set(QStringLiteral("follows/o%1_reader").arg(o * 2),
                               Map{{"followerId", QStringLiteral("o%1").arg(o * 2)}, {"followedId", "reader"}}));
    flush();
    store->prepareIndexes(publicUpcoming());
    store->prepareIndexes(friendsUpcoming());
  }
  static Query publicUpcoming() {
    return Query::collection("invites")
        .where("visibility", "==", Value("public"))
        .where("expiresAt", ">", Value(Timestamp::fromMicros(kNow)))
        .orderBy("expiresAt")
        .limit(200);
  }
  static Query friendsUpcoming() {
    return Query::collection("invites")
        .where("audience", "array-contains", Value("reader"))
        .where("expiresAt", ">", Value(Timestamp::fromMicros(kNow)))
        .orderBy("expiresAt")
        .limit(200);
  }
  // The statistics describe the store's latest query, so call this straight after the loop, before
  // anything else queries the shared store.
  void report(benchmark::State& state, qsizetype documents) {
    state.counters["documents"] = double(documents);
    state.counters["rowsRead"] = double(store->lastQueryStats().rowsRead);
    state.counters["lookups"] = double(store->lastQueryStats().lookupReads);
  }
};

// The first caller pays for the whole fill, so benchmarks fetch the store before their timed loop.
Store& world() {
  static Store store;
  return store;
}

void BM_Invites_PublicUpcoming(benchmark::State& state) {
  Store& w = world();
  qsizetype n = 0;
  for (auto _ : state) n = qsizetype(w.store->runQuery(w.reader, Store::publicUpcoming()).documents.size());
  w.report(state, n);
}
BENCHMARK(BM_Invites_PublicUpcoming)->Unit(benchmark::kMillisecond);

void BM_Invites_FriendsUpcoming(benchmark::State& state) {
  Store& w = world();
  qsizetype n = 0;
  for (auto _ : state) n = qsizetype(w.store->runQuery(w.reader, Store::friendsUpcoming()).documents.size());
  w.report(state, n);
}
BENCHMARK(BM_Invites_FriendsUpcoming)->Unit(benchmark::kMillisecond);

// The first iteration removes o0's follow, the second writes it back, and so on. The commit is
// inside the timed loop, so the result covers the write as well as the query.
void BM_Invites_FriendsAfterFollowChange(benchmark::State& state) {
  Store& w = world();
  qsizetype n = 0;
  bool following = true;
  for (auto _ : state) {
    following = !following;
    w.store->commit(Caller::backendService(),
                    {following ? Write::set("follows/o0_reader", Map{{"followerId", "o0"}, {"followedId", "reader"}})
                               : Write::remove("follows/o0_reader")});
    n = qsizetype(w.store->runQuery(w.reader, Store::friendsUpcoming()).documents.size());
  }
  w.report(state, n);
}
BENCHMARK(BM_Invites_FriendsAfterFollowChange)->Unit(benchmark::kMillisecond);

void BM_Invites_UpcomingUnderShield(benchmark::State& state) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNow / 1000);
  // The prefix keeps ids distinct between the lists, while the owners u0, u3 to u597 are the same
  // in all three. Every invite starts at or after now and expires a day later, so none is already
  // over.
  const auto list = [&](const QString& prefix) {
    QList<invites::Invite> items;
    for (int i = 0; i < 200; ++i) {
      invites::Invite invite;
      invite.id = QStringLiteral("%1%2_0").arg(prefix).arg(i);
      invite.ownerId = QStringLiteral("u%1").arg(i * 3);
      invite.startsAt = now.addSecs(3600 * (i % 48));
      invite.expiresAt = invite.startsAt.addDays(1);
      if (i % 2) invite.time = (i * 7) % 1440;
      items.append(invite);
    }
    return platform::state::AsyncValue<invites::InviteList>::data(invites::InviteList{items});
  };
  const auto publicList = list("p"), friendList = list("f"), ownList = list("o");
  QSet<QString> hidden;
  // Hides u0 to u499. Owners step by three, so in each list the first 167 invites (up to u498)
  // belong to hidden users and 33 (u501 to u597) don't.
  for (int i = 0; i < 500; ++i) hidden.insert(QStringLiteral("u%1").arg(i));
  qsizetype shown = 0;
  for (auto _ : state)
    shown = invites::upcomingOf(publicList, friendList, ownList, hidden, now).valueOrNull()->items.size();
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_Invites_UpcomingUnderShield);

}  // namespace
