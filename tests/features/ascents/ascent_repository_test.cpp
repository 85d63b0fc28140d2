// The climber's route records through the embedded backend and the program's own rules: attempts,
// sends and cancels with the count the device knows (cached, else the server's within 4 s, else
// unknown: left alone, and a removal refused), offline logging that survives a restart, the climber's sends, their
// count and a wall's sends, a person's records by climb scope, and publishing a hidden route.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "features/ascents/data/ascent_repository_impl.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/domain/climbing_route.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::ascents {
namespace {
using routes::ClimbingRoute;
using routes::ClimbScope;
using routes::RouteRepositoryImpl;
using routes::RouteStat;

using namespace std::chrono_literals;
using platform::async::Subscription;
using platform::async::Task;
using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::ValueType;
using platform::docdb::Write;

using Event = std::pair<QString, std::optional<QString>>;

// A fixed send time, from which the ordering test derives a later one.
const Timestamp kMorning = Timestamp::fromMicros(1'767'000'000'000'000);

// Builds a stored record with the three fields that name it. The extra fields are inserted last
// and replace a default of the same name, which is how one record below is put on wall w2.
Map record(const QString& uid, const QString& routeId, Map extra = {}) {
  Map m{{"uid", uid}, {"routeId", routeId}, {"wallId", "w1"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) m.insert(it.key(), it.value());
  return m;
}

// Ties the parts of each test together: the backend holds the server's state and the clock, a
// client named alice holds one device's database, and the repository under test works on that
// database. Tests write the starting records on the server side, act through the repository and
// then read the server again, so what they compare is what really arrived.
class AscentRepositoryTest : public ::testing::Test {
 protected:
  // The records name routes that exist: the server takes no record of a route it does not hold.
  AscentRepositoryTest() {
    backend_.serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
                          Write::set("walls/w1/routes/r1", {{"name", "Arete"}, {"creatorId", "carol"}}),
                          Write::set("walls/w1/routes/r2", {{"name", "Slab"}, {"creatorId", "carol"}})});
    connect();
  }

  // A repository over alice's current database, recording its events.
  void connect() {
    // The repository is built over the database of the client alice_ holds at this moment. When
    // that client is restarted or replaced, the old repository has to be dropped and connect()
    // called again.
    repository_ = std::make_unique<AscentRepositoryImpl>(
        *alice_->db, QStringLiteral("userRouteStats"), [this](const QString& name, const std::optional<QString>& key) {
          events_.push_back({name, key});
        });
  }
  // Asks the server and not the device, so a write that is still queued on the device does not
  // count as stored.
  std::optional<Map> serverRecord(const QString& id) {
    const std::optional<platform::docdb::Document> doc =
        backend_.serverDocument(QStringLiteral("userRouteStats/") + id);
    if (!doc) return std::nullopt;
    return doc->data;
  }
  // Runs a write to its end: write-soon's wait, at most, has passed.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    // The clock is moved only if the task has not ended by itself. Five seconds exceed the
    // 4-second limit for reading a count.
    if (!out->done) backend_.advance(5s);
    return out;
  }
  // Follows a record and returns what is known after the backend has settled. The subscription
  // goes into the caller's list, because the listener has to stay active after this function
  // returns; for the same reason the value lives in a shared pointer.
  std::optional<RouteStat> watched(const QString& routeId, std::vector<Subscription>& keep) {
    auto latest = std::make_shared<std::optional<std::optional<RouteStat>>>();
    keep.push_back(
        repository_->watchStat("alice", routeId).listen([latest](const std::optional<RouteStat>& s) { *latest = s; }));
    backend_.settle();
    // The outer optional is empty when nothing was delivered, the inner one when there is no such
    // record. Both come out as no record.
    return latest->value_or(std::nullopt);
  }

  // Members are built in this order and destroyed in reverse: the client is made by the backend,
  // and the repository works on the client's database, so each goes before what it depends on.
  dorv::test::TestBackend backend_;
  std::unique_ptr<dorv::test::BackendClient> alice_ = backend_.makeClient("alice");
  std::unique_ptr<AscentRepositoryImpl> repository_;
  std::vector<Event> events_;
};

TEST_F(AscentRepositoryTest, WritesKeepTheKnownCountAndPassTheRules) {
  using Op = std::function<Task<void>(AscentRepositoryImpl&)>;
  // The operations take the repository as an argument and return their task unfinished, so the
  // loop can prepare the server's record before any of them starts.
  const Op cancel = [](AscentRepositoryImpl& r) { return r.cancelSend("alice", "r1"); };
  const Op send = [](AscentRepositoryImpl& r) {
    return r.confirmSend("alice", {"w1", "r1"}, QStringLiteral("harder"), "6B", "Arete", "Alice", std::nullopt);
  };
  const auto attempts = [](qint64 change) {
    return Op([change](AscentRepositoryImpl& r) { return r.updateAttempts("alice", {"w1", "r1"}, change); });
  };
  struct Case {
    const char* name;
    std::optional<Map> stored;
    Op op;
    std::optional<Map> expected;  // the fields the server then holds (a subset); none: no record
    // Fields that must be gone altogether, which comparing with the expected subset would not
    // show.
    QStringList absent;
    std::vector<Event> events;
  };
  // A full record of a send after three tries. Cancelling has to take away what belongs to the
  // send, which is its time, grade and opinion, and leave what belongs to the tries and the
  // project.
  const Map sentAfterThree{{"sent", true},
                           {"attempts", 3},
                           {"sentAt", kMorning},
                           {"userGrade", "6A"},
                           {"difficultyOpinion", "ok"},
                           {"routeName", "Arete"},
                           {"lastTryAt", kMorning},
                           {"projectHidden", true},
                           {"userName", "Alice"}};
  // The numbers meet the limits of the count. Removing 5 from 2 would give -3 and stops at 0;
  // 12000 is stored as 9999. For the statistics a send is a flash with 0 or 1 attempts and normal
  // from 2. A cancel deletes the record only if no attempts would be left in it, so 0 attempts
  // removes it and 3 keeps it.
  const Case cases[] = {
      {"cancelling a flash deletes the record",
       record("alice", "r1", {{"sent", true}, {"attempts", 0}, {"sentAt", kMorning}}),
       cancel,
       std::nullopt,
       {},
       {}},
      {"cancelling after 3 attempts keeps them and undoes the send",
       record("alice", "r1", sentAfterThree),
       cancel,
       Map{{"attempts", 3},
           {"sent", false},
           {"routeName", "Arete"},
           {"lastTryAt", kMorning},
           {"projectHidden", true},
           {"userName", "Alice"}},
       {"sentAt", "userGrade", "difficultyOpinion"},
       {}},
      {"removing 5 of 2 attempts removes 2",
       record("alice", "r1", {{"attempts", 2}}),
       attempts(-5),
       Map{{"attempts", 0}},
       {},
       {}},
      {"removing attempts from a missing record writes nothing", std::nullopt, attempts(-5), std::nullopt, {}, {}},
      {"adding attempts creates the record",
       std::nullopt,
       attempts(+2),
       Map{{"attempts", 2}, {"uid", "alice"}, {"routeId", "r1"}, {"wallId", "w1"}, {"projectHidden", false}},
       {},
       {{"route_try", std::nullopt}}},
      {"a send after 1 attempt counts as a flash for the statistics",
       record("alice", "r1", {{"attempts", 1}}),
       send,
       Map{{"attempts", 1},
           {"sent", true},
           {"difficultyOpinion", "harder"},
           {"userGrade", Value()},
           {"originalGrade", "6B"},
           {"routeName", "Arete"},
           {"userName", "Alice"},
           {"userPhotoUrl", Value()}},
       {},
       {{"route_send", QStringLiteral("flash")}}},
      {"a send after 2 attempts is a normal one",
       record("alice", "r1", {{"attempts", 2}}),
       send,
       Map{{"attempts", 2}, {"sent", true}},
       {},
       {{"route_send", QStringLiteral("normal")}}},
      {"a send without a record stores 0 attempts",
       std::nullopt,
       send,
       Map{{"attempts", 0}, {"sent", true}},
       {},
       {{"route_send", QStringLiteral("flash")}}},
      {"a stored count above 9999 is written back as 9999",
       record("alice", "r1", {{"attempts", 12000}}),
       send,
       Map{{"attempts", 9999}, {"sent", true}},
       {},
       {{"route_send", QStringLiteral("normal")}}},
  };
  // The device follows the record, so its cache holds the server's copy of each case.
  std::vector<Subscription> keep;
  watched("r1", keep);
  for (const Case& c : cases) {
    // Each case starts by replacing or removing the same record, so nothing of the case before it
    // is left.
    backend_.serverWrite(
        {c.stored ? Write::set("userRouteStats/alice_r1", *c.stored) : Write::remove("userRouteStats/alice_r1")});
    // The change has to reach the device's cache before the operation runs, since the count is
    // taken from there.
    backend_.settle();
    // Drops the events of the previous case, so the comparison at the end sees only this one's.
    events_.clear();
    auto out = run(c.op(*repository_));
    ASSERT_TRUE(out->done) << c.name;
    ASSERT_FALSE(out->error) << c.name;
    const std::optional<Map> now = serverRecord("alice_r1");
    // Ends the test if one side has a record and the other has none, so the field checks below
    // never read an empty optional.
    ASSERT_EQ(now.has_value(), c.expected.has_value()) << c.name;
    if (c.expected) {
      for (auto it = c.expected->begin(); it != c.expected->end(); ++it)
        EXPECT_EQ(now->value(it.key()), it.value()) << c.name << ": " << it.key().toStdString();
    }
    for (const QString& key : c.absent) EXPECT_FALSE(now->contains(key)) << c.name << ": " << key.toStdString();
    EXPECT_EQ(events_, c.events) << c.name;
  }
  // The server's times, never the device's.
  auto added = run(repository_->updateAttempts("alice", {"w1", "r2"}, 1));
  ASSERT_TRUE(added->done);
  EXPECT_EQ(serverRecord("alice_r2")->value("lastTryAt").type(), ValueType::Timestamp);
  auto sent =
      run(repository_->confirmSend("alice", {"w1", "r2"}, std::nullopt, "?", "Slab", "Alice", "http://p/a.jpg"));
  ASSERT_TRUE(sent->done);
  EXPECT_EQ(serverRecord("alice_r2")->value("sentAt").type(), ValueType::Timestamp);
  EXPECT_EQ(serverRecord("alice_r2")->value("difficultyOpinion"), Value()) << "no opinion on a route without a grade";
}

TEST_F(AscentRepositoryTest, AnotherClimbersRecordIsRefusedWithinTheWait) {
  // The client is signed in as alice but names bob as the climber. The server's refusal arrives
  // while the send is still waiting for its write, so the caller gets an error and not a quiet
  // success.
  auto out = run(repository_->confirmSend("bob", {"w1", "r1"}, std::nullopt, "6A", "Arete", "Alice", std::nullopt));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->failedWith<platform::docdb::DocdbError>());
  try {
    // The outcome holds the error as an exception_ptr; its code can be read only by throwing and
    // catching it again.
    std::rethrow_exception(out->error);
  } catch (const platform::docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), platform::docdb::ErrorCode::PermissionDenied);
  }
  EXPECT_TRUE(events_.empty()) << "a refused send is not counted";
  EXPECT_FALSE(serverRecord("bob_r1"));
}

TEST_F(AscentRepositoryTest, TriesAndASendLoggedOfflineShowAtOnceSurviveARestartAndReachTheServer) {
  std::vector<Subscription> keep;
  auto latest = std::make_shared<std::optional<RouteStat>>();
  // Used before and after the restart. It reads repository_ at the time of the call, so the second
  // use follows the new repository.
  const auto follow = [&] {
    keep.push_back(
        repository_->watchStat("alice", "r1").listen([latest](const std::optional<RouteStat>& s) { *latest = s; }));
    backend_.settle();
  };
  // This has to happen while the device is online. Once it knows that there is no record, the
  // count is 0 and not unknown, and offline tries can be added to it.
  follow();  // the record is known to be missing
  alice_->transport->cutConnection();
  auto first = capture(repository_->updateAttempts("alice", {"w1", "r1"}, 1));
  // Started before the first has been confirmed, so it has to build on a write that is still
  // queued: 0 + 1 + 1 = 2.
  auto second = capture(repository_->updateAttempts("alice", {"w1", "r1"}, 1));
  // Settling handles the work that is ready without moving the clock far enough to end the writes'
  // wait.
  backend_.settle();
  ASSERT_TRUE(latest->has_value());
  EXPECT_EQ((*latest)->attempts, 2) << "the tries show at once";
  // Offline no answer will come. The tasks end without an error once the wait is over, and the
  // writes stay queued.
  backend_.advance(3s);
  EXPECT_TRUE(first->done && second->done) << "write-soon stops waiting";
  auto send = capture(
      repository_->confirmSend("alice", {"w1", "r1"}, QStringLiteral("ok"), "6A", "Arete", "Alice", std::nullopt));
  backend_.settle();
  EXPECT_TRUE((*latest)->sent);
  EXPECT_EQ((*latest)->attempts, 2);
  backend_.advance(3s);
  ASSERT_TRUE(send->done);
  // The two tries logged offline count here as well, otherwise this send would be reported as a
  // flash.
  EXPECT_EQ(events_.back(), Event("route_send", QStringLiteral("normal")));

  // The listeners and the repository use the database that the restart is about to replace, so
  // they are let go first, the listeners before the repository.
  keep.clear();
  repository_.reset();
  // The queue and the cached record live in the cache file, which the restarted client opens
  // again.
  backend_.restart(*alice_, QStringLiteral("alice.cache"));
  connect();
  // Cleared so that the checks below cannot pass on a value from before the restart.
  latest->reset();
  follow();
  ASSERT_TRUE(latest->has_value()) << "the queued writes survive the restart";
  EXPECT_TRUE((*latest)->sent);
  EXPECT_EQ((*latest)->attempts, 2);
  EXPECT_FALSE(serverRecord("alice_r1")) << "nothing reached the server yet";

  alice_->transport->restoreConnection();
  // Gives the client time to connect again and send its queue.
  backend_.advance(30s);
  const std::optional<Map> server = serverRecord("alice_r1");
  ASSERT_TRUE(server);
  // The count has to arrive as 2. Less would mean that a queued try was lost, more that one was
  // applied twice.
  EXPECT_EQ(server->value("attempts"), Value(qint64(2)));
  EXPECT_EQ(server->value("sent"), Value(true));
  EXPECT_EQ(server->value("sentAt").type(), ValueType::Timestamp);
}

// The device has no copy of either record and gets no count in time, so it must write only the
// fields it is sure of. The server's 3 attempts show whether it did: a send that assumed 0 would
// have overwritten them.
TEST_F(AscentRepositoryTest, ASendOrACancelWithAnUncachedRecordKeepsTheServersAttempts) {
  struct Case {
    const char* name;
    std::function<void(platform::backend::InProcessTransport&)> offline;
    std::function<void(platform::backend::InProcessTransport&)> online;
  };
  const Case cases[] = {
      {"the connection is cut", [](auto& t) { t.cutConnection(); }, [](auto& t) { t.restoreConnection(); }},
      {"the server answers after the 4-second limit", [](auto& t) { t.setLatency(6s); },
       [](auto& t) { t.setLatency(0ms); }},
  };
  // Gives each case a cache file of its own; with a shared one the second case would find the
  // records of the first and know their counts.
  int device = 0;
  for (const Case& c : cases) {
    backend_.serverWrite({Write::set("userRouteStats/alice_r1", record("alice", "r1", {{"attempts", 3}})),
                          Write::set("userRouteStats/alice_r2",
                                     record("alice", "r2", {{"attempts", 3}, {"sent", true}, {"sentAt", kMorning}}))});
    // A device that has never seen either record.
    repository_.reset();
    alice_ = backend_.makeClient("alice", QStringLiteral("fresh-%1.cache").arg(++device));
    connect();
    events_.clear();
    // The connection is disturbed only after the repository is set up and before any operation
    // asks for a count.
    c.offline(*alice_->transport);
    auto send = capture(
        repository_->confirmSend("alice", {"w1", "r1"}, QStringLiteral("ok"), "6A", "Arete", "Alice", std::nullopt));
    auto cancel = capture(repository_->cancelSend("alice", "r2"));
    auto removal = capture(repository_->updateAttempts("alice", {"w1", "r2"}, -1));
    // Long enough for both waits in a row: up to 4 s for the count, then the one for the write,
    // which the offline test above ends with 3 s.
    backend_.advance(8s);
    EXPECT_TRUE(send->done && cancel->done) << c.name;
    ASSERT_TRUE(removal->done) << c.name;
    // Lowering needs the present count to stop at 0, so without one the removal fails and does not
    // guess.
    EXPECT_TRUE(removal->failedWith<platform::docdb::DocdbError>())
        << c.name << ": an unknown count is not lowered blindly";
    EXPECT_FALSE(send->error) << c.name;
    EXPECT_FALSE(cancel->error) << c.name;
    // The list is compared as a whole: one event for the send, and none for the cancel or the
    // refused removal.
    EXPECT_EQ(events_, std::vector<Event>{Event("route_send", QStringLiteral("normal"))})
        << c.name << ": an unknown count is no flash";
    c.online(*alice_->transport);
    // The connection is back, and the queued send and cancel now reach the server.
    backend_.advance(30s);
    const std::optional<Map> sent = serverRecord("alice_r1");
    ASSERT_TRUE(sent) << c.name;
    EXPECT_EQ(sent->value("attempts"), Value(qint64(3))) << c.name;
    EXPECT_EQ(sent->value("sent"), Value(true)) << c.name;
    const std::optional<Map> cancelled = serverRecord("alice_r2");
    // Deleting is right only for a send known to have no attempts. Here the record stays, is
    // marked as not sent and loses its send time.
    ASSERT_TRUE(cancelled) << c.name << ": a record whose count was unknown is not deleted";
    EXPECT_EQ(cancelled->value("attempts"), Value(qint64(3))) << c.name;
    EXPECT_EQ(cancelled->value("sent"), Value(false)) << c.name;
    EXPECT_FALSE(cancelled->contains("sentAt")) << c.name;
  }
}

TEST_F(AscentRepositoryTest, TheClimbersSendsTheirCountAndTheSendsOfAWall) {
  backend_.serverWrite({
      Write::set("userRouteStats/alice_r1",
                 record("alice", "r1", {{"sent", true}, {"sentAt", kMorning}, {"routeName", "Arete"}})),
      Write::set("userRouteStats/alice_r2", record("alice", "r2",
                                                   {{"sent", true},
                                                    {"sentAt", Timestamp::fromMicros(kMorning.micros + 60'000'000)},
                                                    {"routeName", "Bulge"}})),
      Write::set("userRouteStats/alice_r3", record("alice", "r3", {{"sent", false}, {"attempts", 4}})),
      Write::set("userRouteStats/alice_r4",
                 record("alice", "r4", {{"sent", true}, {"routeName", "Crimps"}, {"wallId", "w2"}})),
      Write::set("userRouteStats/bob_r1", record("bob", "r1", {{"sent", true}, {"sentAt", kMorning}})),
  });
  std::vector<Subscription> keep;
  QList<RouteStat> sends, wall;
  keep.push_back(repository_->watchUserSends("alice").listen([&](const QList<RouteStat>& s) { sends = s; }));
  keep.push_back(repository_->watchWallSends("w1").listen([&](const QList<RouteStat>& s) { wall = s; }));
  // A single answer and not a subscription. It counts r1, r2 and r4, since r3 was tried but not
  // sent.
  auto count = capture(repository_->countUserSends("alice"));
  backend_.settle();
  QStringList order;
  for (const RouteStat& s : sends) order << s.routeId;
  EXPECT_EQ(order, QStringList({"r2", "r1", "r4"})) << "newest first, the undated send last";
  ASSERT_TRUE(count->done);
  EXPECT_EQ(*count->value, 3);
  QStringList onWall;
  for (const RouteStat& s : wall) onWall << s.uid + "/" + s.routeId;
  // Alice's r4 is on wall w2 and her r3 is not sent, so both are missing here, while bob's send
  // counts.
  EXPECT_EQ(onWall, QStringList({"alice/r1", "alice/r2", "bob/r1"}))
      << "every climber's sends on the wall, by record id";
}

TEST_F(AscentRepositoryTest, APersonsRecordsFollowTheClimbScope) {
  // Outdoor records lie in a collection of their own, so a list for both scopes has to be put
  // together from two sources.
  backend_.serverWrite(
      {Write::set("userRouteStats/alice_r1", record("alice", "r1", {{"sent", true}})),
       Write::set("userRouteStats/alice_r2", record("alice", "r2", {{"sent", false}, {"attempts", 2}})),
       Write::set("outdoorStats/alice_p1", record("alice", "p1", {{"sent", true}}))});
  struct Case {
    const char* name;
    bool outdoorAllowed;
    ClimbScope scope;
    bool sendsOnly;
    QStringList expected;
  };
  // The switch is stronger than the scope: with outdoor off, even the outdoor scope gives the
  // indoor records r1 and r2. With it on, the scope chooses the collection, and sendsOnly then
  // leaves out r2, which was only tried.
  const Case cases[] = {
      {"outdoor switched off: a chosen outdoor scope has no effect", false, ClimbScope::outdoor, false, {"r1", "r2"}},
      {"sends only", false, ClimbScope::all, true, {"r1"}},
      {"outdoor allowed, all: indoor then outdoor", true, ClimbScope::all, false, {"r1", "r2", "p1"}},
      {"outdoor allowed, indoor", true, ClimbScope::indoor, false, {"r1", "r2"}},
      {"outdoor allowed, outdoor: only the outdoor records", true, ClimbScope::outdoor, true, {"p1"}},
  };
  for (const Case& c : cases) {
    // Stays empty until something is delivered, so a stream that sends nothing is not mistaken for
    // an empty list.
    std::optional<QStringList> ids;
    Subscription s = personStatMaps(*alice_->db, "alice", c.outdoorAllowed, c.scope, c.sendsOnly)
                         .listen([&](const QList<Map>& maps) {
                           QStringList out;
                           for (const Map& m : maps) out << m.value("routeId").toString();
                           // Each delivery replaces the one before, so the check sees the latest
                           // list.
                           ids = out;
                         });
    backend_.settle();
    ASSERT_TRUE(ids) << c.name;
    EXPECT_EQ(*ids, c.expected) << c.name;
    // The listener writes to a variable of this round of the loop, so it has to be cancelled
    // before that variable goes away.
    s.cancel();
  }
}

class PublishIfHiddenTest : public AscentRepositoryTest {
 protected:
  // Puts a route by alice on a wall that belongs to somebody else. Her right to publish can
  // therefore come only from being the route's author, not from owning the wall.
  void seedRoute(const QString& id, bool hidden) {
    ClimbingRoute route;
    route.name = "Arete";
    route.grade = "6A";
    route.wallId = "w1";
    route.creatorId = "alice";
    route.creatorName = "Alice";
    route.createdAt = QDateTime(QDate(2026, 5, 2), QTime(18, 0), Qt::UTC);
    Map m = route.toMap();
    // Set after toMap, so the stored flag is the one asked for, whatever the route object wrote.
    m.insert("hidden", hidden);
    // Without co-authors, alice is the only author the server knows for this route.
    m.insert("coAuthorIds", Array{});
    m.insert("coAuthorNames", Array{});
    backend_.serverWrite(
        {Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
         Write::set("walls/w1/routes/" + id, m)});
  }
  std::optional<platform::docdb::Document> routeDoc(const QString& id) {
    return backend_.serverDocument("walls/w1/routes/" + id);
  }
};

TEST_F(PublishIfHiddenTest, AHiddenRouteBecomesPublicForGoodAVisibleOneIsLeftAsItIs) {
  seedRoute("hidden", true);
  seedRoute("open", false);
  RouteRepositoryImpl routes(*alice_->db, nullptr, nullptr);
  // Taken before the call. Any write to the document would give it a new update time, even one
  // that stores the same values.
  const Timestamp openUpdated = routeDoc("open")->updateTime;
  auto published = run(routes.publishIfHidden("w1", "hidden"));
  ASSERT_TRUE(published->done);
  EXPECT_FALSE(published->error);
  EXPECT_EQ(routeDoc("hidden")->data.value("hidden"), Value(false));
  EXPECT_EQ(routeDoc("hidden")->data.value("visibleSince").type(), ValueType::Timestamp);
  auto untouched = run(routes.publishIfHidden("w1", "open"));
  ASSERT_TRUE(untouched->done);
  EXPECT_FALSE(untouched->error);
  EXPECT_EQ(routeDoc("open")->updateTime, openUpdated) << "a public route costs no write";
  // A route that does not exist ends the call without an error, like one that is already public.
  auto missing = run(routes.publishIfHidden("w1", "gone"));
  EXPECT_TRUE(missing->done && !missing->error);

  // Offline the transaction fails and the route stays hidden.
  seedRoute("later", true);
  alice_->transport->cutConnection();
  // A transaction has to read from the server, so unlike the sends logged offline it is not queued
  // for later: the caller gets the error within the wait of run().
  auto offline = run(routes.publishIfHidden("w1", "later"));
  ASSERT_TRUE(offline->done);
  EXPECT_TRUE(offline->error);
  EXPECT_EQ(routeDoc("later")->data.value("hidden"), Value(true));
}

TEST_F(PublishIfHiddenTest, OnlyTheRoutesAuthorsPublishIt) {
  seedRoute("hidden", true);
  // Bob is neither the author of the route nor the owner of the wall, and he uses a client and a
  // database of his own.
  auto bob = backend_.makeClient("bob");
  RouteRepositoryImpl routes(*bob->db, nullptr, nullptr);
  auto refused = run(routes.publishIfHidden("w1", "hidden"));
  ASSERT_TRUE(refused->done);
  EXPECT_TRUE(refused->error);
  // Read from the server, so it shows that the refused change left nothing behind.
  EXPECT_EQ(routeDoc("hidden")->data.value("hidden"), Value(true));
}

}  // namespace
}  // namespace dorv::ascents
