// Two signed-in clients over the embedded backend with the program's rules and triggers: what one
// user does to the walls reaches the other's live listeners only where the rules let it, and a
// refused change is rolled back in the listeners of the client that made it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::walls {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Direction;
using docdb::DocumentSnapshot;
using docdb::Map;
using docdb::QuerySnapshot;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::async::test::capture;

using platform::async::test::record;

// An `exception_ptr` cannot be inspected directly, so it is rethrown and caught by type. A null
// pointer (the operation succeeded) and an exception of another type both end in false, so true
// means a refusal by the rules and not just some failure.
bool deniedBy(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.code() == docdb::ErrorCode::PermissionDenied;
  } catch (...) {
  }
  return false;
}

// Keeps the order of the snapshot, so comparing the result with a list of ids checks the sorting
// as well as the membership.
QStringList idsOf(const QuerySnapshot& snapshot) {
  QStringList ids;
  for (const DocumentSnapshot& d : snapshot.docs()) ids << d.id();
  return ids;
}

// Both clients talk to the same backend, so a write by one can reach the listeners of the other.
// Work is carried forward by `backend_.settle()`: the tests start a listener or a write, settle,
// and then look at what was recorded. `create` leaves the creator's stamp 120'000'000
// microseconds, that is two minutes, in the past, so the same user can create another wall
// straight away.
class WallsLiveTest : public ::testing::Test {
 protected:
  // The create batch of the walls' client: the wall with the creation's rate-limit stamp.
  void create(dorv::test::BackendClient& client, const QString& uid, const QString& wallId, bool hidden) {
    Map wall{{"name", "Wall " + wallId}, {"creatorId", uid}, {"creatorName", "Eva"}, {"createdAt", Timestamp::now()},
             {"routeCount", 0},          {"hidden", hidden}, {"photoUrls", Array{}}, {"country", "Slovensko"}};
    // A hidden wall must not carry this key, and a visible one needs it with the server's time; a
    // creation that breaks either rule is refused.
    if (!hidden) wall.insert("visibleSince", Value::serverTimestamp());
    docdb::WriteBatch batch = client.db->batch();
    batch.set(client.db->doc("walls/" + wallId), wall);
    // Merged, so that a stamp of another kind in the same document, such as the one for community
    // edits, survives a creation.
    batch.set(client.db->doc("rateLimits/" + uid), {{"wall", Value::serverTimestamp()}}, docdb::SetOptions::mergeAll());
    // `out` collects the outcome of the commit. It is read after the backend has settled, and
    // `done` is checked before `error`, since a missing error says nothing while the commit is
    // still under way.
    auto out = capture(batch.commit());
    backend_.settle();
    // A failed ASSERT here leaves `create` but not the test that called it, so the test goes on
    // and may report further failures that follow from this one.
    ASSERT_TRUE(out->done);
    ASSERT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    // The server's clock is the real one here: the stamp is moved back instead of waiting a minute
    // before the next creation.
    backend_.serverWrite(
        {Write::set("rateLimits/" + uid, {{"wall", Timestamp{Timestamp::now().micros - 120'000'000}}})});
  }

  // Declared before the clients, so it is constructed before they are made from it and destroyed
  // after them. Keep this order.
  dorv::test::TestBackend backend_;
  std::unique_ptr<dorv::test::BackendClient> alice_ = backend_.makeClient("u1");
  std::unique_ptr<dorv::test::BackendClient> bob_ = backend_.makeClient("u2");
};

TEST_F(WallsLiveTest, ANewWallReachesTheOtherUsersListenerAHiddenOneDoesNot) {
  // Both listeners start before there are walls, so what they record covers each creation and each
  // later change.
  auto bobsWalls = record(bob_->db->collection("walls").orderBy("routeCount", Direction::Descending).snapshots());
  auto alicesWalls = record(alice_->db->collection("walls").orderBy("routeCount", Direction::Descending).snapshots());
  backend_.settle();
  // Three creations, two of them by alice. They pass without a wait because `create` moves the
  // stamp back each time. The route counts start at 0 and are set to 3, 2 and 1 below, which gives
  // the lists a definite order.
  create(*alice_, "u1", "w1", false);
  create(*alice_, "u1", "w2", true);
  create(*bob_, "u2", "w3", false);
  // The routes' counts, which the backend keeps.
  backend_.serverWrite({Write::update("walls/w1", {{"routeCount", 3}}), Write::update("walls/w2", {{"routeCount", 2}}),
                        Write::update("walls/w3", {{"routeCount", 1}})});
  backend_.settle();
  // `back()` on an empty vector is undefined, so the test stops here if bob's listener delivered
  // nothing.
  ASSERT_FALSE(bobsWalls->values.empty());
  // Looks at each recorded snapshot and not just the last one: a hidden wall that appeared briefly
  // and vanished again would be missed by a check of the final list.
  for (const QuerySnapshot& s : bobsWalls->values)
    EXPECT_FALSE(idsOf(s).contains("w2")) << "the hidden wall reached bob";
  // Route counts 3 and 1 in descending order, with w2 (count 2) left out between them.
  EXPECT_EQ(idsOf(bobsWalls->values.back()), (QStringList{"w1", "w3"}));
  ASSERT_FALSE(alicesWalls->values.empty());
  // Alice runs the same query and does get w2, since she created it. The rules filter per reader,
  // so one query has different results for the two clients.
  EXPECT_EQ(idsOf(alicesWalls->values.back()), (QStringList{"w1", "w2", "w3"}));
  // Each creation was counted for its creator.
  EXPECT_EQ(backend_.serverDocument("userCounters/u1")->data.value("wallsCount"), Value(2));
  // Bob has one creation to his name and alice two, her hidden wall included.
  EXPECT_EQ(backend_.serverDocument("userCounters/u2")->data.value("wallsCount"), Value(1));

  // Published, it reaches bob; hidden again, it leaves his list.
  auto publishing =
      capture(alice_->db->doc("walls/w2").update({{"hidden", false}, {"visibleSince", Value::serverTimestamp()}}));
  backend_.settle();
  ASSERT_TRUE(publishing->done);
  EXPECT_FALSE(publishing->error) << platform::async::describeError(publishing->error).toStdString();
  // Once visible, w2 takes its place by its route count of 2, between w1 with 3 and w3 with 1, and
  // is not simply appended.
  EXPECT_EQ(idsOf(bobsWalls->values.back()), (QStringList{"w1", "w2", "w3"}));
  // Only `hidden` is sent. The creator may hide a wall for 72 hours after publishing it, and this
  // one was published a moment ago; moving `visibleSince` in the same update would be refused.
  auto hiding = capture(alice_->db->doc("walls/w2").update({{"hidden", true}}));
  backend_.settle();
  ASSERT_TRUE(hiding->done);
  EXPECT_FALSE(hiding->error) << platform::async::describeError(hiding->error).toStdString();
  // The document still exists on the server, but it has to leave bob's live list, because he may
  // no longer read it.
  EXPECT_EQ(idsOf(bobsWalls->values.back()), (QStringList{"w1", "w3"}));
}

TEST_F(WallsLiveTest, AnotherUsersRenameGoesThroughTheirHideIsRolledBack) {
  create(*alice_, "u1", "w1", false);
  // Three listeners watch the same wall: alice's and bob's on the document, and bob's on the list.
  // A refused change has to be undone in both of bob's.
  auto alicesWall = record(alice_->db->doc("walls/w1").snapshots());
  auto bobsWall = record(bob_->db->doc("walls/w1").snapshots());
  auto bobsWalls = record(bob_->db->collection("walls").orderBy("routeCount", Direction::Descending).snapshots());
  backend_.settle();

  // The accepted half of the test: bob is not the creator, yet the name is open to other signed-in
  // users, and the new one arrives in alice's listener.
  auto renaming = capture(bob_->db->doc("walls/w1").update({{"name", "South"}}));
  backend_.settle();
  ASSERT_TRUE(renaming->done);
  EXPECT_FALSE(renaming->error) << platform::async::describeError(renaming->error).toStdString();
  ASSERT_FALSE(alicesWall->values.empty());
  EXPECT_EQ(alicesWall->values.back().get("name"), Value("South"));

  // Remembers how many snapshots came before the hide, so that the search below looks at what the
  // hide itself caused.
  const size_t seen = bobsWall->values.size();
  auto hiding = capture(bob_->db->doc("walls/w1").update({{"hidden", true}}));
  backend_.settle();
  ASSERT_TRUE(hiding->done);
  // Checks the kind of the error: a hide that failed for another reason than a refusal would not
  // pass.
  EXPECT_TRUE(deniedBy(hiding->error));
  // Bob saw his change at once, then the server's refusal took it back.
  bool shownHidden = false;
  // By now the local change and its undoing are both over, so the last snapshot alone cannot show
  // that the wall was ever hidden for bob. The snapshots recorded since `seen` are searched for
  // that intermediate state.
  for (size_t i = seen; i < bobsWall->values.size(); ++i)
    shownHidden = shownHidden || bobsWall->values[i].get("hidden") == Value(true);
  EXPECT_TRUE(shownHidden);
  EXPECT_EQ(bobsWall->values.back().get("hidden"), Value(false));
  // No write is pending any more, so the restored value is the server's and not another local
  // guess.
  EXPECT_FALSE(bobsWall->values.back().metadata().hasPendingWrites);
  ASSERT_FALSE(bobsWalls->values.empty());
  // The list must hold the wall again after the refusal; `front()` on the next line depends on
  // this size.
  ASSERT_EQ(bobsWalls->values.back().size(), 1);
  EXPECT_EQ(bobsWalls->values.back().docs().front().get("hidden"), Value(false));
  EXPECT_EQ(backend_.serverDocument("walls/w1")->data.value("hidden"), Value(false));
  // Alice's last snapshot still shows the wall as visible, so bob's refused change did not stay in
  // her view.
  EXPECT_EQ(alicesWall->values.back().get("hidden"), Value(false));
}

}  // namespace
}  // namespace dorv::walls

namespace dorv::walls {
namespace {

// The test above follows a rename through a listener on one document; this one follows it through
// a listener on a query over the whole collection.
TEST_F(WallsLiveTest, AnotherUsersRenameReachesEveryListOfTheWalls) {
  create(*alice_, "u1", "w1", false);
  create(*alice_, "u1", "w2", false);
  // Starts after both walls exist, so the new name has to arrive as a change to a document that is
  // already in the list.
  auto alicesWalls = record(alice_->db->collection("walls").orderBy("routeCount", Direction::Descending).snapshots());
  backend_.settle();
  auto renaming = capture(bob_->db->doc("walls/w2").update({{"name", "Renamed"}}));
  backend_.settle();
  ASSERT_TRUE(renaming->done);
  ASSERT_FALSE(renaming->error) << platform::async::describeError(renaming->error).toStdString();
  ASSERT_FALSE(alicesWalls->values.empty());
  QStringList names;
  // Both walls have a route count of 0, so the test does not rely on their order: it collects the
  // names from the last snapshot and looks for the new one among them.
  for (const DocumentSnapshot& d : alicesWalls->values.back().docs()) names << d.data().value("name").toString();
  EXPECT_TRUE(names.contains("Renamed")) << names.join(", ").toStdString();
}

}  // namespace
}  // namespace dorv::walls
