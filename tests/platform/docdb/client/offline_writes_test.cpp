// Writes while offline: shown at once, kept across a restart, sent in order when the connection is
// back, only under the user who made them; refusals roll back; transient failures are retried.
#include "tests/platform/docdb/client/client_fixture.h"
#include "tests/platform/docdb/invalid_writes.h"

namespace dorv::platform::docdb::test {
namespace {

using namespace std::chrono_literals;

// Runs a database client against an in-process server and cuts, delays or fails the transport
// between them to see what becomes of its writes. A test starts an operation through capture() or
// record(), lets the ready work run with settle(), and then reads the handle's done flag, error or
// gathered snapshots. Latencies and retry delays pass through advance(), so the state between
// sending and confirming can be looked at. The queue of pending writes ties the tests together:
// listeners show it on top of the server's copy, the cache file carries it over a restart, and a
// confirmation or refusal takes a batch off it.
class OfflineWritesTest : public ClientTest {};

// Offline, anything the client accepted would wait in the queue and show in listeners: a malformed
// write must fail at once and leave neither.
TEST_F(OfflineWritesTest, MalformedWritesAreRefusedBeforeTheyAreQueued) {
  const QString path = QString::fromLatin1(kInvalidWriteTarget);
  // The document is on the server and in the listener before the cut, so a malformed write that
  // slipped into the local view would change something already shown.
  serverWrite({Write::set(path, invalidWriteTargetFields())});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->doc(path).snapshots(true));
  settle();
  alice->transport->cutConnection();
  settle();
  // Counted after the cut has settled: a metadata listener may hear of the lost connection, and
  // that snapshot must not be taken for the effect of a write.
  const size_t shown = listener->values.size();
  for (const InvalidWriteCase& c : invalidWriteCases()) {
    auto out = capture(alice->db->engine().write({c.write}));
    settle();
    // A valid write made offline leaves its task open until the server answers, so a task that is
    // done here was refused by the client itself.
    ASSERT_TRUE(out->done) << c.name;
    EXPECT_EQ(errorCode(out->error), ErrorCode::InvalidArgument) << c.name;
    EXPECT_EQ(alice->db->engine().pendingWriteCount(), 0) << c.name;
  }
  EXPECT_EQ(listener->values.size(), shown) << "no listener saw any of them";
  EXPECT_TRUE(Value(listener->last().data()).identical(Value(invalidWriteTargetFields())));
  EXPECT_FALSE(listener->last().metadata().hasPendingWrites);
}

TEST_F(OfflineWritesTest, OfflineWriteShowsAtOnceSurvivesRestartAndIsConfirmedAfterReconnect) {
  auto alice = makeClient(QStringLiteral("alice"));
  // The connection is cut before the listener opens, so what it shows can come only from the cache
  // and the local queue.
  alice->transport->cutConnection();
  settle();

  auto listener = record(alice->db->collection(QStringLiteral("items")).snapshots(true));
  settle();
  ASSERT_EQ(listener->values.size(), 1u) << "offline, the empty cache answers at once";
  EXPECT_TRUE(listener->last().metadata().isFromCache);

  auto write = capture(alice->db->doc(QStringLiteral("items/a")).set({{"name", "first"}}));
  settle();
  ASSERT_EQ(listener->values.size(), 2u);
  ASSERT_EQ(listener->last().size(), 1);
  EXPECT_EQ(listener->last().docs()[0].data().value("name").toString(), QStringLiteral("first"));
  EXPECT_TRUE(listener->last().metadata().hasPendingWrites);
  EXPECT_TRUE(listener->last().docs()[0].metadata().hasPendingWrites);
  EXPECT_FALSE(write->done) << "a write completes only when the server confirms it";

  // A second write after the first: both must reach the server in this order.
  auto second = capture(alice->db->doc(QStringLiteral("items/a")).update({{"name", "second"}}));
  settle();
  listener.reset();

  restart(*alice, QStringLiteral("alice.cache"));
  // Nothing has reached the server yet, so the document the new listener shows must be rebuilt
  // from the batches stored in the cache file.
  EXPECT_FALSE(serverDocument(QStringLiteral("items/a")));
  auto afterRestart = record(alice->db->doc(QStringLiteral("items/a")).snapshots(true));
  settle();
  ASSERT_FALSE(afterRestart->values.empty());
  EXPECT_TRUE(afterRestart->last().exists()) << "the queued writes are shown again after a restart";
  EXPECT_EQ(afterRestart->last().data().value("name").toString(), QStringLiteral("second"));
  EXPECT_TRUE(afterRestart->last().metadata().hasPendingWrites);
  // The set and the update stay two batches in the queue, although they touch the same document.
  EXPECT_EQ(alice->db->engine().pendingWriteCount(), 2);

  alice->transport->restoreConnection();
  settle();
  const std::optional<Document> stored = serverDocument(QStringLiteral("items/a"));
  ASSERT_TRUE(stored);
  // The order shows in the result: had the set been applied last, the name would be "first".
  EXPECT_EQ(stored->data.value("name").toString(), QStringLiteral("second")) << "sent in the order they were made";
  EXPECT_EQ(alice->db->engine().pendingWriteCount(), 0);
  EXPECT_FALSE(afterRestart->last().metadata().hasPendingWrites);
  EXPECT_FALSE(afterRestart->last().metadata().isFromCache);
  EXPECT_EQ(afterRestart->last().data().value("name").toString(), QStringLiteral("second"));

  // The tasks of the first client object went with it; a new write's task completes on confirmation.
  auto third = capture(alice->db->doc(QStringLiteral("items/a")).update({{"name", "third"}}));
  settle();
  EXPECT_TRUE(third->done);
  EXPECT_FALSE(third->error);
}

TEST_F(OfflineWritesTest, ConfirmedWriteCompletesItsTaskAndRaisesAMetadataOnlyEvent) {
  auto alice = makeClient(QStringLiteral("alice"));
  auto withMetadata = record(alice->db->doc(QStringLiteral("items/a")).snapshots(true));
  auto plain = record(alice->db->doc(QStringLiteral("items/a")).snapshots());
  settle();
  ASSERT_EQ(plain->values.size(), 1u);
  EXPECT_FALSE(plain->last().exists());

  // Set after the first snapshots have come, so the latency holds back the write alone: settle()
  // shows the local change while the commit is still under way.
  alice->transport->setLatency(100ms);
  auto write = capture(alice->db->doc(QStringLiteral("items/a")).set({{"n", 1}}));
  settle();
  ASSERT_EQ(plain->values.size(), 2u);
  // A default listener gets the pending flag along with changed data. As nothing follows for it,
  // its last snapshot keeps saying pending even after the confirmation.
  EXPECT_TRUE(plain->last().metadata().hasPendingWrites);
  EXPECT_FALSE(write->done);

  // Two latency periods are allowed, since a step that starts when the first has passed may have
  // to wait out another.
  advance(100ms);
  advance(100ms);
  EXPECT_TRUE(write->done);
  EXPECT_FALSE(write->error);
  EXPECT_EQ(plain->values.size(), 2u) << "same data: a default listener hears nothing more";
  EXPECT_FALSE(withMetadata->last().metadata().hasPendingWrites) << "the metadata listener hears the confirmation";
  EXPECT_EQ(withMetadata->last().data().value("n").toInt(), 1);
}

TEST_F(OfflineWritesTest, ServerRefusalFailsTheTaskAndRollsTheChangeBack) {
  auto alice = makeClient(QStringLiteral("alice"));
  // The rules that refuse alice's write do not stop serverWrite(). Without this seed there would
  // be no earlier value to roll back to.
  serverWrite({Write::set(QStringLiteral("locked/x"), {{"v", 1}})});
  auto listener = record(alice->db->doc(QStringLiteral("locked/x")).snapshots());
  settle();
  ASSERT_EQ(listener->values.size(), 1u);

  alice->transport->setLatency(10ms);
  auto write = capture(alice->db->doc(QStringLiteral("locked/x")).set({{"v", 2}}));
  settle();
  ASSERT_EQ(listener->values.size(), 2u);
  EXPECT_EQ(listener->last().data().value("v").toInt(), 2) << "shown at once";

  advance(10ms);
  advance(10ms);
  ASSERT_TRUE(write->done);
  EXPECT_EQ(errorCode(write->error), ErrorCode::PermissionDenied);
  // The values of v heard are 1 from the server, 2 from the local write and 1 again after the
  // refusal. A rollback changes data, so a listener without metadata events hears it too.
  ASSERT_EQ(listener->values.size(), 3u);
  EXPECT_EQ(listener->last().data().value("v").toInt(), 1) << "rolled back to the server's copy";
  EXPECT_FALSE(listener->last().metadata().hasPendingWrites);
  EXPECT_EQ(serverDocument(QStringLiteral("locked/x"))->data.value("v").toInt(), 1);
}

TEST_F(OfflineWritesTest, RefusedWriteDoesNotHoldUpTheWritesAfterIt) {
  auto alice = makeClient(QStringLiteral("alice"));
  // Both writes are queued before the connection is back, the refused one in front, so the second
  // is confirmed only if the queue drops a refused batch and goes on.
  alice->transport->cutConnection();
  auto refused = capture(alice->db->doc(QStringLiteral("locked/x")).set({{"v", 1}}));
  auto accepted = capture(alice->db->doc(QStringLiteral("items/a")).set({{"v", 1}}));
  settle();
  alice->transport->restoreConnection();
  settle();
  EXPECT_EQ(errorCode(refused->error), ErrorCode::PermissionDenied);
  EXPECT_TRUE(accepted->done);
  EXPECT_FALSE(accepted->error);
  EXPECT_TRUE(serverDocument(QStringLiteral("items/a")));
}

TEST_F(OfflineWritesTest, TransientFailureIsRetriedWithBackoff) {
  auto alice = makeClient(QStringLiteral("alice"));
  // The first attempt and the first retry use up the two failures and the third attempt goes
  // through. The time given below fits attempts at 0s, 1s and 3s on the fake clock.
  alice->transport->failNextCalls(2, ErrorCode::Unavailable);
  auto write = capture(alice->db->doc(QStringLiteral("items/a")).set({{"v", 1}}));
  settle();
  EXPECT_FALSE(write->done);
  advance(1s);
  EXPECT_FALSE(write->done) << "the second attempt failed too";
  advance(2s);
  EXPECT_TRUE(write->done);
  EXPECT_FALSE(write->error);
  EXPECT_TRUE(serverDocument(QStringLiteral("items/a")));
}

TEST_F(OfflineWritesTest, PendingWritesAreSentOnlyUnderTheUserWhoMadeThem) {
  auto client = makeClient(QStringLiteral("alice"), QStringLiteral("shared.cache"));
  client->transport->cutConnection();
  auto alicesWrite = capture(client->db->doc(QStringLiteral("items/a")).set({{"by", "alice"}}));
  settle();

  client->tokens->signIn(QStringLiteral("bob"));
  auto bobsView = record(client->db->doc(QStringLiteral("items/a")).snapshots());
  settle();
  // The connection comes back while bob is signed in: at this moment a queue that ignored the user
  // would send alice's batch.
  client->transport->restoreConnection();
  settle();
  EXPECT_FALSE(serverDocument(QStringLiteral("items/a"))) << "never sent with bob's token";
  ASSERT_FALSE(bobsView->values.empty());
  EXPECT_FALSE(bobsView->last().exists()) << "bob does not see alice's pending write";

  client->tokens->signIn(QStringLiteral("alice"));
  settle();
  // The original task outlives bob's session: signing alice in again is enough to send her batch
  // and complete it, with no new write or restart.
  EXPECT_TRUE(alicesWrite->done);
  EXPECT_FALSE(alicesWrite->error);
  ASSERT_TRUE(serverDocument(QStringLiteral("items/a")));
  EXPECT_TRUE(bobsView->last().exists());
}

TEST_F(OfflineWritesTest, WaitForPendingWritesEndsWhenTheQueueIsEmpty) {
  auto alice = makeClient(QStringLiteral("alice"));
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/a")).set({{"v", 1}}));
  capture(alice->db->doc(QStringLiteral("locked/b")).set({{"v", 1}}));
  auto waiting = capture(alice->db->waitForPendingWrites());
  settle();
  EXPECT_FALSE(waiting->done);
  alice->transport->restoreConnection();
  settle();
  EXPECT_TRUE(waiting->done);
  EXPECT_FALSE(waiting->error) << "a refused write is finished too";

  auto idle = capture(alice->db->waitForPendingWrites());
  settle();
  EXPECT_TRUE(idle->done);
}

// Right after a restart the batches stored by the earlier run are pending too, before the cache
// has handed them over: a wait for the pending writes ends only once the server has them.
TEST_F(OfflineWritesTest, WaitForPendingWritesAfterARestartWaitsForTheStoredBatches) {
  auto alice = makeClient(QStringLiteral("alice"), QStringLiteral("alice.cache"));
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/a")).set({{"v", 1}}));
  // The batch has to be in the cache file before the client is replaced, or the new one would have
  // nothing to wait for.
  settle();
  restart(*alice, QStringLiteral("alice.cache"), false);
  // The test depends on asking before any settle() of its own: a wait that looked only at the
  // batches already in memory could find none and end too soon.
  auto waiting = capture(alice->db->waitForPendingWrites());
  settle();
  EXPECT_FALSE(waiting->done) << "it ended before the stored batch was sent";
  alice->transport->restoreConnection();
  settle();
  EXPECT_TRUE(waiting->done);
  EXPECT_TRUE(serverDocument(QStringLiteral("items/a")));
}

TEST_F(OfflineWritesTest, DisableNetworkKeepsWritesPendingUntilEnabled) {
  auto alice = makeClient(QStringLiteral("alice"));
  capture(alice->db->disableNetwork());
  settle();
  auto write = capture(alice->db->doc(QStringLiteral("items/a")).set({{"v", 1}}));
  settle();
  EXPECT_FALSE(write->done);
  // The transport itself is connected, so it is the client that must hold the write back. No
  // request at all may have gone out, not even while the client started.
  EXPECT_EQ(alice->transport->requestsSent(), 0);
  capture(alice->db->enableNetwork());
  settle();
  EXPECT_TRUE(write->done);
  EXPECT_TRUE(serverDocument(QStringLiteral("items/a")));
}

// What a screen hears of the connection: the state on listen, then each change of the transport's
// connection or of the network switch; a connection back while the switch is off changes nothing.
TEST_F(OfflineWritesTest, TheConnectionStateFollowsTheTransportAndTheNetworkSwitch) {
  auto alice = makeClient(QStringLiteral("alice"));
  settle();
  auto heard = record(alice->db->connectionChanges());
  alice->transport->cutConnection();
  settle();
  alice->transport->restoreConnection();
  settle();
  capture(alice->db->disableNetwork());
  settle();
  EXPECT_FALSE(alice->db->isConnected());
  alice->transport->cutConnection();
  alice->transport->restoreConnection();
  settle();
  capture(alice->db->enableNetwork());
  settle();
  // In order: true on listen, false at the cut, true at the restore, false at disableNetwork(),
  // nothing for the second cut and restore, true at enableNetwork().
  EXPECT_EQ(heard->values, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_TRUE(alice->db->isConnected());
}

}  // namespace
}  // namespace dorv::platform::docdb::test

namespace dorv::platform::docdb::test {
namespace {

// The cache answers a limited query with the limit's worth of documents (and one more per pending
// write); local writes made afterwards that take documents out of the result bring the next ones
// in from the cache, so an offline list keeps its length.
TEST_F(OfflineWritesTest, OfflineLimitedListRefillsFromTheCacheAfterLocalRemovals) {
  QList<Write> items;
  for (int i = 0; i < 10; ++i) items << Write::set(QStringLiteral("items/i%1").arg(i), {{"n", i}});
  serverWrite(items);
  auto alice = makeClient(QStringLiteral("alice"), QStringLiteral("alice.cache"));
  {
    // The whole collection listened once: all of it is cached.
    auto all = record(alice->db->collection(QStringLiteral("items")).snapshots());
    settle();
    ASSERT_EQ(all->last().size(), 10);
  }
  settle();
  alice->transport->cutConnection();
  // The new client starts offline with only the cache file, so documents the first one held in
  // memory cannot fill the list.
  restart(*alice, QStringLiteral("alice.cache"));
  settle();
  // No write is pending yet, so the cache answers with three documents, and i3 and i4 have to be
  // fetched later.
  auto firstThree = record(alice->db->collection(QStringLiteral("items")).orderBy("n").limit(3).snapshots());
  settle();
  auto ids = [&] {
    QStringList out;
    for (const DocumentSnapshot& d : firstThree->last().docs()) out << d.id();
    return out;
  };
  ASSERT_FALSE(firstThree->values.empty());
  EXPECT_EQ(ids(), (QStringList{"i0", "i1", "i2"}));
  // Two ways out of the window: i0 is deleted, and i1 goes to the end of the order with n at 100.
  // What is left sorts as i2, i3, i4 up to i9 and then i1, so the first three are i2, i3 and i4.
  auto removeFirst = capture(alice->db->doc(QStringLiteral("items/i0")).remove());
  auto removeSecond = capture(alice->db->doc(QStringLiteral("items/i1")).update({{"n", 100}}));
  settle();
  EXPECT_EQ(ids(), (QStringList{"i2", "i3", "i4"})) << "the documents after the removed ones come in from the cache";
}

}  // namespace
}  // namespace dorv::platform::docdb::test
