// Reads with a source, listener order and metadata, two clients on one server, server-side
// changes, counts and transactions.
#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

using namespace std::chrono_literals;

// Checks what reads, listeners, counts and transactions report as data moves between the server, a
// client's cache and its pending writes. serverWrite() changes the server behind the clients'
// backs, while writes through a client show locally first and reach the server afterwards. With a
// latency set on the transport, settle() stops at what the client knows by itself and advance()
// brings in the server's answer, so the snapshots before and after can be told apart. The clients
// of a test share one server store and its rules, so the order of seeding, listening and writing
// decides which snapshots are seen.
class ReadsAndListenersTest : public ClientTest {};

TEST_F(ReadsAndListenersTest, GetWithSource) {
  serverWrite({Write::set(QStringLiteral("items/present"), {{"v", 1}})});
  auto alice = makeClient(QStringLiteral("alice"));
  // items/present is read once while online, items/missing is read (as missing) once; both are cached.
  auto seen = capture(alice->db->doc(QStringLiteral("items/present")).get());
  auto missing = capture(alice->db->doc(QStringLiteral("items/missing")).get());
  settle();
  ASSERT_TRUE(seen->value && missing->value);
  EXPECT_TRUE(seen->value->exists());
  EXPECT_FALSE(seen->value->metadata().isFromCache);
  EXPECT_FALSE(missing->value->exists());

  struct Case {
    const char* name;
    bool online;
    const char* path;
    Source source;
    std::optional<ErrorCode> error;
    bool exists;
    bool fromCache;
  };
  // The rows share one client and its cache, so their paths matter. The server read of a missing
  // document uses items/never, which leaves items/unknown uncached for the rows that need it so;
  // those rows fail and do not change that. A document cached as missing is an answer with exists
  // false, while one the cache knows nothing of is the error Unavailable.
  const Case cases[] = {
      {"online default reads the server", true, "items/present", Source::Default, {}, true, false},
      {"online server", true, "items/never", Source::Server, {}, false, false},
      {"cache of a cached document", true, "items/present", Source::Cache, {}, true, true},
      {"cache of a document cached as missing", true, "items/missing", Source::Cache, {}, false, true},
      {"cache of an uncached document", true, "items/unknown", Source::Cache, ErrorCode::Unavailable, false, false},
      {"offline default of a cached document", false, "items/present", Source::Default, {}, true, true},
      {"offline default of an uncached document", false, "items/unknown", Source::Default, ErrorCode::Unavailable,
       false, false},
      {"offline default of a document cached as missing", false, "items/missing", Source::Default, {}, false, true},
      {"offline server", false, "items/present", Source::Server, ErrorCode::Unavailable, false, false},
  };
  for (const Case& c : cases) {
    if (c.online)
      alice->transport->restoreConnection();
    else
      alice->transport->cutConnection();
    settle();
    auto r = capture(alice->db->doc(QString::fromUtf8(c.path)).get(c.source));
    settle();
    // Checked for the error rows too: a read that cannot be answered offline has to fail at once,
    // not wait for the connection.
    ASSERT_TRUE(r->done) << c.name;
    // For a row with an error the exists and fromCache columns are mere fillers and are not
    // compared.
    if (c.error) {
      EXPECT_EQ(errorCode(r->error), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(r->value) << c.name;
    EXPECT_EQ(r->value->exists(), c.exists) << c.name;
    EXPECT_EQ(r->value->metadata().isFromCache, c.fromCache) << c.name;
  }
}

TEST_F(ReadsAndListenersTest, QueryGetFromServerThenFromCache) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"n", 1}}), Write::set(QStringLiteral("items/b"), {{"n", 2}}),
               Write::set(QStringLiteral("items/c"), {{"n", 3}})});
  auto alice = makeClient(QStringLiteral("alice"));
  // Of n 1, 2 and 3 the filter keeps b and c. The online get() leaves them in the cache, which is
  // what the same query is answered from after the cut.
  const QueryReference query = alice->db->collection(QStringLiteral("items")).where("n", ">=", 2).orderBy("n");
  auto server = capture(query.get());
  settle();
  ASSERT_TRUE(server->value);
  ASSERT_EQ(server->value->size(), 2);
  EXPECT_FALSE(server->value->metadata().isFromCache);

  alice->transport->cutConnection();
  settle();
  auto cached = capture(query.get());
  settle();
  ASSERT_TRUE(cached->value);
  ASSERT_EQ(cached->value->size(), 2);
  EXPECT_TRUE(cached->value->metadata().isFromCache);
  EXPECT_EQ(cached->value->docs()[0].id(), QStringLiteral("b"));

  // Both matching documents are in the cache at this point, and still the count is not worked out
  // from them.
  auto count = capture(query.count());
  settle();
  EXPECT_EQ(errorCode(count->error), ErrorCode::Unavailable) << "counts are answered by the server only";
  alice->transport->restoreConnection();
  settle();
  auto counted = capture(query.count());
  settle();
  ASSERT_TRUE(counted->value);
  EXPECT_EQ(*counted->value, 2);
}

TEST_F(ReadsAndListenersTest, QueryListenerGoesFromCacheToServerAndFromPendingToConfirmed) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"n", 1}}), Write::set(QStringLiteral("items/b"), {{"n", 2}})});
  auto alice = makeClient(QStringLiteral("alice"));
  {  // Once listened, the result is cached.
    auto first = record(alice->db->collection(QStringLiteral("items")).orderBy("n").snapshots());
    settle();
    ASSERT_EQ(first->values.size(), 1u) << (first->error ? async::describeError(first->error).toStdString() : "");
  }
  // Written while no listener is open, so the cache still holds just a and b when the client
  // restarts.
  serverWrite({Write::set(QStringLiteral("items/c"), {{"n", 0}})});
  restart(*alice, QStringLiteral("alice.cache"));
  alice->transport->setLatency(50ms);

  // References belong to one database object: the restarted client makes its own.
  const QueryReference query = alice->db->collection(QStringLiteral("items")).orderBy("n");
  auto listener = record(query.snapshots(true));
  settle();
  ASSERT_EQ(listener->values.size(), 1u);
  EXPECT_TRUE(listener->last().metadata().isFromCache);
  EXPECT_EQ(listener->last().size(), 2);
  // The first snapshot of a new listener reports its whole content as changes, here a and b, even
  // though it comes from the cache.
  EXPECT_EQ(listener->last().docChanges().size(), 2u);

  advance(50ms);
  ASSERT_EQ(listener->values.size(), 2u);
  const QuerySnapshot& fromServer = listener->last();
  EXPECT_FALSE(fromServer.metadata().isFromCache);
  ASSERT_EQ(fromServer.size(), 3);
  EXPECT_EQ(fromServer.docs()[0].id(), QStringLiteral("c"));
  // The order is now c, a, b with n 0, 1 and 2. Only c is reported: a and b each move down a
  // place, but a shift caused by another document is no change of their own.
  ASSERT_EQ(fromServer.docChanges().size(), 1u);
  EXPECT_EQ(fromServer.docChanges()[0].type, DocumentChange::Type::Added);
  EXPECT_EQ(fromServer.docChanges()[0].newIndex, 0);

  // A local move from the first place to the last: shown at once, pending, then confirmed.
  auto write = capture(alice->db->doc(QStringLiteral("items/c")).update({{"n", 9}}));
  settle();
  ASSERT_EQ(listener->values.size(), 3u);
  const QuerySnapshot& local = listener->last();
  EXPECT_TRUE(local.metadata().hasPendingWrites);
  // Pending and cached are separate flags: a local write on top of a result the server has
  // confirmed does not turn it back into a cached one.
  EXPECT_FALSE(local.metadata().isFromCache);
  ASSERT_EQ(local.docChanges().size(), 1u);
  EXPECT_EQ(local.docChanges()[0].type, DocumentChange::Type::Modified);
  // With n raised from 0 to 9 the order goes from c, a, b to a, b, c. The old index counts in the
  // earlier snapshot and the new one in this snapshot.
  EXPECT_EQ(local.docChanges()[0].oldIndex, 0);
  EXPECT_EQ(local.docChanges()[0].newIndex, 2);

  advance(50ms);
  advance(50ms);
  EXPECT_TRUE(write->done);
  // The data is the same as in the third snapshot; this one is raised because the listener asked
  // for metadata changes.
  ASSERT_EQ(listener->values.size(), 4u);
  EXPECT_FALSE(listener->last().metadata().hasPendingWrites);
  EXPECT_EQ(listener->last().docs()[2].data().value("n").toInt(), 9);

  // A deletion on the server reaches the listener as a removal with its old index.
  serverWrite({Write::remove(QStringLiteral("items/a"))});
  // The client sends nothing here, so one latency period is enough for the server's change to
  // arrive. Before it the order was a, b, c, hence the old index 0.
  advance(50ms);
  ASSERT_EQ(listener->values.size(), 5u);
  ASSERT_EQ(listener->last().docChanges().size(), 1u);
  EXPECT_EQ(listener->last().docChanges()[0].type, DocumentChange::Type::Removed);
  EXPECT_EQ(listener->last().docChanges()[0].oldIndex, 0);
}

TEST_F(ReadsAndListenersTest, OnlineListenerWithEmptyCacheWaitsForTheServer) {
  auto alice = makeClient(QStringLiteral("alice"));
  // The latency opens a gap in which the client is online but has no answer yet. Offline the same
  // empty cache would be shown at once, as no better answer is on its way.
  alice->transport->setLatency(30ms);
  auto listener = record(alice->db->collection(QStringLiteral("items")).snapshots());
  settle();
  EXPECT_TRUE(listener->values.empty()) << "an empty, unknown cache result is not shown while online";
  advance(30ms);
  ASSERT_EQ(listener->values.size(), 1u);
  EXPECT_FALSE(listener->last().metadata().isFromCache);

  auto doc = record(alice->db->doc(QStringLiteral("items/none")).snapshots());
  settle();
  EXPECT_TRUE(doc->values.empty());
  advance(30ms);
  ASSERT_EQ(doc->values.size(), 1u);
  EXPECT_FALSE(doc->last().exists()) << "a missing document is a snapshot with exists false";
}

TEST_F(ReadsAndListenersTest, TwoClientsSeeEachOthersWritesLive) {
  auto alice = makeClient(QStringLiteral("alice"));
  auto bob = makeClient(QStringLiteral("bob"));
  // Ordering by the writer's name fixes the places: alice's document comes at index 0 and bob's at
  // 1, whichever arrives first.
  auto alicesView = record(alice->db->collection(QStringLiteral("items")).orderBy("by").snapshots());
  auto bobsView = record(bob->db->collection(QStringLiteral("items")).orderBy("by").snapshots());
  settle();

  capture(alice->db->doc(QStringLiteral("items/1")).set({{"by", "alice"}}));
  settle();
  ASSERT_FALSE(bobsView->values.empty());
  ASSERT_EQ(bobsView->last().size(), 1);
  EXPECT_EQ(bobsView->last().docs()[0].data().value("by").toString(), QStringLiteral("alice"));
  // The pending flag belongs to the client that made the write; bob hears of the document only
  // once the server has it.
  EXPECT_FALSE(bobsView->last().metadata().hasPendingWrites);

  capture(bob->db->doc(QStringLiteral("items/2")).set({{"by", "bob"}}));
  settle();
  ASSERT_EQ(alicesView->last().size(), 2);
  EXPECT_EQ(alicesView->last().docs()[1].data().value("by").toString(), QStringLiteral("bob"));
}

TEST_F(ReadsAndListenersTest, BackendTriggerWritesReachListeners) {
  store_->addTrigger(QStringLiteral("items/{id}"), [](const backend::TriggerEvent& e, backend::ServerStore& store) {
    // Only a creation passes, with a document after and none before. The commit below writes to
    // counters/items, which the pattern items/{id} does not match, so the trigger does not set
    // itself off.
    if (!e.after || e.before) return;
    store.commit(backend::Caller::backendService(),
                 {Write::update(QStringLiteral("counters/items"), {{"count", Value::increment(qint64(1))}})});
  });
  serverWrite({Write::set(QStringLiteral("counters/items"), {{"count", 0}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto counter = record(alice->db->doc(QStringLiteral("counters/items")).snapshots());
  settle();
  capture(alice->db->doc(QStringLiteral("items/x")).set({{"v", 1}}));
  settle();
  ASSERT_FALSE(counter->values.empty());
  // Alice never writes the counter herself, so the step from the seeded 0 to 1 can reach her
  // listener only from the server.
  EXPECT_EQ(counter->last().data().value("count").toInt(), 1);
}

TEST_F(ReadsAndListenersTest, ReadRefusedByRulesEndsTheListenerWithTheError) {
  store_->rules() = testRules();
  backend::AccessRules rules;  // nothing may be read
  store_->rules() = rules;
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->doc(QStringLiteral("items/a")).snapshots());
  settle();
  // The refusal comes in place of a first snapshot: the listener is not told that the document is
  // missing, which would look like an answer.
  EXPECT_TRUE(listener->values.empty());
  EXPECT_EQ(errorCode(listener->error), ErrorCode::PermissionDenied);
}

TEST_F(ReadsAndListenersTest, TransactionsRunAgainstTheServer) {
  serverWrite({Write::set(QStringLiteral("items/t"), {{"n", 1}})});
  auto alice = makeClient(QStringLiteral("alice"));
  int attempts = 0;
  // Cleared before the other write is made, so only the first attempt is disturbed and the second
  // can commit.
  bool interfere = true;
  const DocumentReference item = alice->db->doc(QStringLiteral("items/t"));
  auto done = capture(alice->db->runTransaction<qint64>([&](ClientTransaction& t) -> async::Task<qint64> {
    ++attempts;
    const DocumentSnapshot s = co_await t.get(item);
    if (interfere) {
      // Another writer changes the document between the read and the commit: the commit fails and
      // the body runs again on the new value.
      interfere = false;
      serverWrite({Write::set(QStringLiteral("items/t"), {{"n", 10}})});
    }
    const qint64 next = s.data().value("n").toInt() + 1;
    t.update(item, {{"n", next}});
    co_return next;
  }));
  settle();
  ASSERT_TRUE(done->value) << (done->error ? "failed" : "not done");
  // The first attempt reads 1 and would write 2, but the document became 10 in between, so that
  // commit fails. The second attempt reads 10 and commits 11; a body that kept its first read
  // would have overwritten the 10 with 2.
  EXPECT_EQ(*done->value, 11);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(serverDocument(QStringLiteral("items/t"))->data.value("n").toInt(), 11);

  alice->transport->cutConnection();
  settle();
  // Even a body that reads and writes nothing fails offline: a transaction is not queued for later
  // as a plain write is.
  auto offline = capture(alice->db->runTransaction([](ClientTransaction&) -> async::Task<void> { co_return; }));
  settle();
  EXPECT_EQ(errorCode(offline->error), ErrorCode::Unavailable);
}

TEST_F(ReadsAndListenersTest, UnverifiableTokenIsRefused) {
  auto mallory = makeClient(QStringLiteral("mallory"));
  mallory->tokens->signIn(QString());  // signed out: anonymous reads are refused by the default rules
  settle();
  // Source::Server makes the server decide, so the error is its refusal and not the cache's
  // Unavailable for an unknown document.
  auto read = capture(mallory->db->doc(QStringLiteral("items/a")).get(Source::Server));
  settle();
  EXPECT_EQ(errorCode(read->error), ErrorCode::PermissionDenied);
}

}  // namespace
}  // namespace dorv::platform::docdb::test

namespace dorv::platform::docdb::test {
namespace {

TEST_F(ReadsAndListenersTest, CollectionGroupListenerSeesSubCollectionsOfEveryParent) {
  serverWrite({Write::set(QStringLiteral("items/a/notes/n1"), {{"rank", 2}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener =
      record(alice->db->collectionGroup(QStringLiteral("notes")).orderBy("rank").limitToLast(2).snapshots());
  settle();
  ASSERT_EQ(listener->values.size(), 1u);
  capture(alice->db->doc(QStringLiteral("items/b/notes/n2")).set({{"rank", 3}}));
  capture(alice->db->doc(QStringLiteral("items/c/notes/n3")).set({{"rank", 1}}));
  settle();
  QStringList paths;
  for (const DocumentSnapshot& d : listener->last().docs()) paths << d.path();
  // The ranks are n3 1, n1 2 and n2 3. limitToLast(2) drops n3 from the front and keeps the other
  // two in rising order. Full paths are compared because they also show that the parents differ.
  EXPECT_EQ(paths, (QStringList{"items/a/notes/n1", "items/b/notes/n2"})) << "the last two by rank";
  EXPECT_FALSE(listener->last().metadata().hasPendingWrites);
}

}  // namespace
}  // namespace dorv::platform::docdb::test
