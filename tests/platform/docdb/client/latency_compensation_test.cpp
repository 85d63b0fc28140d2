// The local view of pending writes: server timestamps, increments and array changes applied on top
// of the cached copy, and pending timestamps ordering after real ones in local query results.
#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

using namespace std::chrono_literals;

// Except for the batch test, which stays connected, the tests cut one client's transport, write
// through that client, and read what its listeners show before any answer from the server can
// arrive. Call settle() between a change and the expectations on it, because a listener's last
// value is otherwise the one from before the change.
class LatencyCompensationTest : public ClientTest {};

TEST_F(LatencyCompensationTest, PendingServerTimestampReadsAsNullEstimateOrPrevious) {
  const Timestamp old{1'600'000'000'000'000};
  serverWrite({Write::set(QStringLiteral("items/a"), {{"at", old}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->doc(QStringLiteral("items/a")).snapshots());
  settle();
  // The cut comes after the listener has settled on the server's value. The cached copy then holds
  // old, which the Previous behaviour must return, and the update stays pending for all the checks
  // up to the reconnect.
  alice->transport->cutConnection();
  settle();
  capture(alice->db->doc(QStringLiteral("items/a")).update({{"at", Value::serverTimestamp()}}));
  settle();
  ASSERT_FALSE(listener->values.empty());
  // This reference is read only while the client is offline. After the reconnect the listener
  // receives further values, so the test asks for last() again instead of using s.
  const DocumentSnapshot& s = listener->last();
  ASSERT_TRUE(s.metadata().hasPendingWrites);
  EXPECT_TRUE(s.data().value("at").isNull());
  EXPECT_TRUE(s.get(QStringLiteral("at"))->isNull());
  const Value estimate = s.data(ServerTimestampBehavior::Estimate).value("at");
  ASSERT_EQ(estimate.type(), ValueType::Timestamp);
  // The comparison needs a clock that has not moved since the update, so put no fake_.advance()
  // between the two.
  EXPECT_EQ(estimate.toTimestamp(), Timestamp::fromDateTime(fake_.now())) << "the local time of the write";
  EXPECT_EQ(s.data(ServerTimestampBehavior::Previous).value("at").toTimestamp(), old);

  alice->transport->restoreConnection();
  settle();
  const Value resolved = listener->last().data().value("at");
  ASSERT_EQ(resolved.type(), ValueType::Timestamp) << "the server's time replaces the placeholder";
  EXPECT_EQ(resolved.toTimestamp(), serverDocument(QStringLiteral("items/a"))->data.value("at").toTimestamp());
}

TEST_F(LatencyCompensationTest, PendingTimestampsSortAfterRealOnesInLocalResults) {
  // One real value is small and one very large, so a pending timestamp has to sort after even the
  // large one and not merely after an old one.
  serverWrite({Write::set(QStringLiteral("items/old"), {{"at", Timestamp{1'000}}}),
               Write::set(QStringLiteral("items/future"), {{"at", Timestamp{4'000'000'000'000'000}}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener =
      record(alice->db->collection(QStringLiteral("items")).orderBy("at", Direction::Descending).snapshots());
  settle();
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/new1")).set({{"at", Value::serverTimestamp()}}));
  // The step gives the two pending writes different local times. Without it they would tie, and
  // new2 before new1 would no longer follow from the descending order.
  fake_.advance(5ms);
  capture(alice->db->doc(QStringLiteral("items/new2")).set({{"at", Value::serverTimestamp()}}));
  settle();
  ASSERT_EQ(listener->last().size(), 4);
  QStringList ids;
  for (const DocumentSnapshot& d : listener->last().docs()) ids << d.id();
  EXPECT_EQ(ids, (QStringList{"new2", "new1", "future", "old"})) << "newest pending first in a descending order";
}

TEST_F(LatencyCompensationTest, TransformsApplyOnTopOfTheCachedValue) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"count", 5}, {"ratio", 1.5}, {"tags", Array{"x", "y"}}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->doc(QStringLiteral("items/a")).snapshots());
  settle();
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/a"))
              .update({{"count", Value::increment(qint64(2))},
                       {"ratio", Value::increment(0.25)},
                       {"tags", Value::arrayUnion({"z", "x"})}}));
  // This second update is queued behind the first and must build on its result. For count that is
  // 5 + 2 + 1 = 8. For tags, the union turns [x, y] into [x, y, z], as x is already there, and the
  // removal of y leaves [x, z].
  capture(alice->db->doc(QStringLiteral("items/a"))
              .update({{"count", Value::increment(qint64(1))}, {"tags", Value::arrayRemove({"y"})}}));
  settle();
  const Map local = listener->last().data();
  EXPECT_EQ(local.value("count").toInt(), 8);
  EXPECT_DOUBLE_EQ(local.value("ratio").toDouble(), 1.75);
  EXPECT_EQ(local.value("tags").toArray(), (Array{"x", "z"}));

  // Another client changes the base meanwhile; the pending writes apply on top of the new value.
  serverWrite({Write::update(QStringLiteral("items/a"), {{"count", 100}})});
  alice->transport->restoreConnection();
  settle();
  // The sum is 100 + 2 + 1. The queue has to keep the increments themselves: had it stored the
  // computed 8, the reconnect would overwrite the other client's 100.
  EXPECT_EQ(listener->last().data().value("count").toInt(), 103);
  EXPECT_EQ(serverDocument(QStringLiteral("items/a"))->data.value("count").toInt(), 103);
}

TEST_F(LatencyCompensationTest, WritesToDocumentsNotYetLoadedShowOnceTheirCachedCopyIsKnown) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"count", 1}, {"name", "a"}})});
  auto alice = makeClient(QStringLiteral("alice"));
  // The read brings items/a into the client's cache, which is what the restarted client has to
  // work from once its connection is cut.
  capture(alice->db->doc(QStringLiteral("items/a")).get());
  settle();
  restart(*alice, QStringLiteral("alice.cache"));
  alice->transport->cutConnection();
  settle();
  // Nothing of items/a is in memory after the restart; the update applies to the cached copy.
  capture(alice->db->doc(QStringLiteral("items/a")).update({{"count", Value::increment(qint64(1))}}));
  // The cached row has count 1, so it matches the filter only after the pending increment makes it
  // 2. A query that looked at cached rows alone would return nothing.
  auto listener = record(alice->db->collection(QStringLiteral("items")).where("count", "==", 2).snapshots());
  settle();
  ASSERT_FALSE(listener->values.empty());
  ASSERT_EQ(listener->last().size(), 1);
  // The update never mentions name, so finding it here shows that the increment was laid over the
  // whole cached document.
  EXPECT_EQ(listener->last().docs()[0].data().value("name").toString(), QStringLiteral("a"));
  EXPECT_TRUE(listener->last().metadata().hasPendingWrites);
}

TEST_F(LatencyCompensationTest, LocalDeleteAndUpdateOfAMissingDocument) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"v", 1}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto a = record(alice->db->doc(QStringLiteral("items/a")).snapshots());
  auto b = record(alice->db->doc(QStringLiteral("items/b")).snapshots());
  settle();
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/a")).remove());
  // The result is kept because the failure shows up late: offline the update merely has no visible
  // effect, and NotFound is expected after the reconnect.
  auto update = capture(alice->db->doc(QStringLiteral("items/b")).update({{"v", 2}}));
  settle();
  EXPECT_FALSE(a->last().exists());
  EXPECT_FALSE(b->last().exists()) << "an update does not create a document";
  alice->transport->restoreConnection();
  settle();
  EXPECT_EQ(errorCode(update->error), ErrorCode::NotFound);
  EXPECT_FALSE(serverDocument(QStringLiteral("items/a")));
}

TEST_F(LatencyCompensationTest, BatchIsAllOrNothingLocallyAndOnTheServer) {
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->collection(QStringLiteral("items")).snapshots());
  settle();
  WriteBatch batch = alice->db->batch();
  batch.set(alice->db->doc(QStringLiteral("items/a")), {{"v", 1}});
  // The set alone would succeed; this update of a missing document makes the whole commit fail, so
  // items/a must be absent both on the server and in the listener.
  batch.update(alice->db->doc(QStringLiteral("items/missing")), {{"v", 1}});
  auto commit = capture(batch.commit());
  settle();
  EXPECT_EQ(errorCode(commit->error), ErrorCode::NotFound);
  EXPECT_FALSE(serverDocument(QStringLiteral("items/a")));
  EXPECT_EQ(listener->last().size(), 0) << "the shown write of the failed batch is rolled back";

  // The lambda is called on the spot, so the batch object is gone before settle() runs and just
  // the captured result remains.
  auto tooMany = [&] {
    WriteBatch big = alice->db->batch();
    for (int i = 0; i < 501; ++i) big.set(alice->db->doc(QStringLiteral("items/x%1").arg(i)), {{"i", i}});
    return capture(big.commit());
  }();
  settle();
  EXPECT_EQ(errorCode(tooMany->error), ErrorCode::InvalidArgument);
}

}  // namespace
}  // namespace dorv::platform::docdb::test
