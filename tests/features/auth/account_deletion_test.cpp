// Account deletion in pages of 400 documents, and the orphan clean-up that deletes only on the
// server's word.
#include "tests/features/auth/accounts_fixture.h"

#include "core/services/account_deletion_service.h"
#include "core/services/orphan_cleanup_service.h"
#include "platform/docdb/error.h"

namespace dorv::auth::test {
namespace {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

// Adds seeding and counting to AccountsTest. Both helpers work on the server itself, so what they
// write and read does not depend on the signed-in client or its cache.
class DeletionTest : public AccountsTest {
 protected:
  // `count` documents of `collection` that belong to `uid` by `field`, in batches of 500.
  void seed(const QString& collection, const QString& field, const QString& uid, int count) {
    QList<Write> writes;
    for (int i = 0; i < count; ++i) {
      // The id is built from uid and index, so two users' seeds in one collection never collide,
      // while seeding the same user again writes the same ids.
      writes.append(Write::set(QStringLiteral("%1/%2_%3").arg(collection, uid).arg(i), {{field, uid}, {"n", i}}));
      if (writes.size() == 500) {
        serverWrite(writes);
        writes.clear();
      }
    }
    // Takes the rest after the last full batch: 401 documents go in one batch of 401 here, and a
    // count of 0 or a multiple of 500 leaves nothing to write.
    if (!writes.isEmpty()) serverWrite(writes);
  }
  // The query has no limit, so the result covers the whole set, however many pages a deletion
  // needs for it.
  int count(const QString& collection, const QString& field, const QString& uid) {
    platform::docdb::Query q = db_->collection(collection).where(field, "==", uid).query();
    return int(server_->runQuery(platform::backend::Caller::backendService(), q).documents.size());
  }
};

TEST_F(DeletionTest, DeletesEverySetInPagesThenTheAccount) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  const QString other = "someone-else";
  // The two sizes sit on either side of the page limit: 401 needs a second page with one document,
  // and 400 fills one page exactly.
  seed("userRouteStats", "uid", uid, 401);
  seed("favorites", "userId", uid, 400);
  // Another user's documents in the same collection show that the deletion filters by owner and
  // does not empty the collection.
  seed("favorites", "userId", other, 3);
  seed("follows", "followedId", uid, 2);
  serverWrite({Write::set("users/" + uid + "/blocks/b1", {{"blockedUid", other}}),
               Write::set("userPrefs/" + uid, {{"dismissed", Map{{"trust", true}}}})});
  // A friend code with its notice, a request of the user's to another, and another's to the user.
  serverWrite({Write::set("friendCodes/" + uid, {{"code", QString(32, 'a')},
                                                 {"updatedAt", Value::serverTimestamp()},
                                                 {"lastFriend", Map{{"uid", other}, {"name", "Someone"}}}}),
               Write::set("friendScans/" + uid + "_" + other,
                          {{"scannerId", uid}, {"ownerId", other}, {"code", QString(32, 'b')}}),
               Write::set("friendScans/" + other + "_" + uid,
                          {{"scannerId", other}, {"ownerId", uid}, {"code", QString(32, 'a')}})});

  // Deleting asks for a Google credential again. The same email finds the same relay identity, so
  // this one belongs to the signed-in account but carries a new state.
  nextCredential_ = googleCredentialFor("Climber One", "climber.one@example.org");
  core::AccountDeletionService service(*auth_, *db_, nullptr);
  const int before = transport_->requestsSent();
  auto out = capture(service.deleteCurrentUser(*repository_));
  settle();
  ASSERT_TRUE(out->done);
  ASSERT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  EXPECT_EQ(count("userRouteStats", "uid", uid), 0);
  EXPECT_EQ(count("favorites", "userId", uid), 0);
  EXPECT_EQ(count("favorites", "userId", other), 3);
  EXPECT_EQ(count("follows", "followedId", uid), 0);
  EXPECT_FALSE(serverDocument("users/" + uid + "/blocks/b1"));
  EXPECT_FALSE(serverDocument("users/" + uid));
  EXPECT_FALSE(serverDocument("userCounters/" + uid));
  EXPECT_FALSE(serverDocument("friendCodes/" + uid));
  EXPECT_FALSE(serverDocument("friendScans/" + uid + "_" + other));
  // The id is scanner first, then owner. Only the request in which the user is the scanner goes
  // with the account; the one made by the other user stays, although it names the deleted user as
  // owner.
  EXPECT_TRUE(serverDocument("friendScans/" + other + "_" + uid)) << "another user's request is theirs";
  // Not the application's to remove.
  EXPECT_TRUE(serverDocument("userPrefs/" + uid));
  // The account has to be gone from the account service and the client signed out as well; either
  // one alone would leave half a deletion.
  EXPECT_FALSE(accounts_->accountByUid(uid));
  EXPECT_FALSE(auth_->currentUser());
  EXPECT_GT(transport_->requestsSent(), before);
}

// The follows of the program's rules: the follower owns a follow; the followed user may only
// remove one that points at them (what deleting their account does).
TEST_F(DeletionTest, TheFollowedUserMayRemoveAFollowAndNothingElse) {
  const QString me = signInAs("Climber One", "climber.one@example.org");
  struct Case {
    const char* name;
    Map before;                // empty: no document yet
    std::optional<Map> after;  // none: deleted
    bool allowed;
  } cases[] = {
      {"the followed user deletes it", {{"followerId", "x"}, {"followedId", me}}, std::nullopt, true},
      {"the followed user changes it",
       {{"followerId", "x"}, {"followedId", me}},
       Map{{"followerId", "x"}, {"followedId", "y"}},
       false},
      {"the followed user makes one for another follower", {}, Map{{"followerId", "x"}, {"followedId", me}}, false},
      {"a third user's follow is deleted", {{"followerId", "x"}, {"followedId", "y"}}, std::nullopt, false},
      {"the follower deletes theirs", {{"followerId", me}, {"followedId", "y"}}, std::nullopt, true},
  };
  // Each case gets its own document, follows/f1 to follows/f5, so no case can see what an earlier
  // one left behind.
  int n = 0;
  for (const Case& c : cases) {
    const QString path = QStringLiteral("follows/f%1").arg(++n);
    // The starting state is written as the backend service, because the signed-in user could not
    // create most of these follows. An empty map writes nothing, which turns the later set into a
    // create.
    if (!c.before.isEmpty()) serverWrite({Write::set(path, c.before)});
    auto ref = db_->doc(path);
    // This goes through the client signed in as `me`, so the server judges the write as that
    // user's. A missing `after` means a delete.
    auto out = c.after ? capture(ref.set(*c.after)) : capture(ref.remove());
    settle();
    ASSERT_TRUE(out->done) << c.name;
    if (c.allowed) {
      EXPECT_FALSE(out->error) << c.name << ": " << platform::async::describeError(out->error).toStdString();
    } else {
      // Stays false when the write succeeds or fails for another reason, so a refused case passes
      // only on permission-denied and a different error cannot stand in for it.
      bool denied = false;
      try {
        if (out->error) std::rethrow_exception(out->error);
      } catch (const platform::docdb::DocdbError& e) {
        denied = e.code() == platform::docdb::ErrorCode::PermissionDenied;
      } catch (...) {
      }
      EXPECT_TRUE(denied) << c.name << ": refused as permission-denied";
    }
    // Read from the server, since the client's own view could differ from what was stored. For a
    // refused create, a missing document counts as an empty map and so equals the empty `before`.
    const auto stored = serverDocument(path);
    if (c.allowed)
      EXPECT_EQ(stored.has_value(), c.after.has_value()) << c.name;
    else
      EXPECT_EQ(stored ? stored->data : Map(), c.before) << c.name << ": the server's copy is unchanged";
  }
}

TEST_F(DeletionTest, PagesOf400ReadAgainUntilAShortPage) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  struct Case {
    int documents;
    int reads;  // 401: 400, 1; 400: 400, then an empty read
  } cases[] = {{401, 2}, {400, 2}, {0, 1}};
  for (const Case& c : cases) {
    // Each round starts from an empty set, because the one before ended with a count of 0. Seeding
    // goes straight to the server and adds nothing to the transport's request count.
    seed("userRouteStats", "uid", uid, c.documents);
    int reads = 0;
    // Counting the server's query requests of the deletion of one set.
    const int before = transport_->requestsSent();
    auto out = capture(core::AccountDeletionService::deleteCollection(
        *db_, db_->collection("userRouteStats").where("uid", "==", uid)));
    settle();
    ASSERT_TRUE(out->done) << c.documents;
    ASSERT_FALSE(out->error) << c.documents;
    // Takes the commits, one for each page that had documents, off the total to leave the reads.
    // For 401 documents (401 + 399) / 400 is 2 commits, so 4 requests mean 2 reads; for 400 it is
    // 1 commit, so 3 requests mean 2 reads.
    reads = transport_->requestsSent() - before - (c.documents > 0 ? (c.documents + 399) / 400 : 0);
    EXPECT_EQ(reads, c.reads) << c.documents;
    EXPECT_EQ(count("userRouteStats", "uid", uid), 0) << c.documents;
  }
}

TEST_F(DeletionTest, CancelledReauthenticationDeletesNothing) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  seed("favorites", "userId", uid, 2);
  // With no credential the Google step reports a cancelled sign-in. Reauthentication therefore has
  // to come before the first delete, or a user who backs out would already have lost data.
  nextCredential_.reset();
  core::AccountDeletionService service(*auth_, *db_, nullptr);
  auto out = capture(service.deleteCurrentUser(*repository_));
  settle();
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(out->failedWith<AuthUnknownFailure>());
  EXPECT_EQ(count("favorites", "userId", uid), 2);
  EXPECT_TRUE(serverDocument("users/" + uid));
}

TEST_F(DeletionTest, OrphanCleanupRemovesWhatPointsNowhere) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // Of the user's entries, b names a missing route, c and g a missing wall, e has an empty wallId
  // and h has none at all; these five must go. The entry of user x also names a missing wall, but
  // it is outside this user's clean-up.
  serverWrite({Write::set("walls/w1", {{"name", "North"}}), Write::set("walls/w1/routes/r1", {{"name", "Crimp"}}),
               Write::set("userRouteStats/a", {{"uid", uid}, {"wallId", "w1"}, {"routeId", "r1"}}),
               Write::set("userRouteStats/b", {{"uid", uid}, {"wallId", "w1"}, {"routeId", "gone"}}),
               Write::set("userRouteStats/c", {{"uid", uid}, {"wallId", "gone"}, {"routeId", "r1"}}),
               Write::set("routeFavorites/d", {{"userId", uid}, {"wallId", "w1"}, {"routeId", "r1"}}),
               Write::set("routeFavorites/e", {{"userId", uid}, {"wallId", ""}, {"routeId", "r1"}}),
               Write::set("favorites/f", {{"userId", uid}, {"wallId", "w1"}}),
               Write::set("favorites/g", {{"userId", uid}, {"wallId", "gone"}}),
               Write::set("favorites/h", {{"userId", uid}}),
               Write::set("favorites/other", {{"userId", "x"}, {"wallId", "gone"}})});
  core::OrphanCleanupServiceUser cleanup(*db_);
  auto out = capture(cleanup.cleanForUser(uid));
  settle();
  ASSERT_TRUE(out->done);
  // Has to stop the test on failure, because the next lines read through the value.
  ASSERT_TRUE(out->value);
  EXPECT_FALSE(out->value->skipped);
  for (const char* kept : {"userRouteStats/a", "routeFavorites/d", "favorites/f", "favorites/other"})
    EXPECT_TRUE(serverDocument(kept)) << kept;
  for (const char* removed : {"userRouteStats/b", "userRouteStats/c", "routeFavorites/e", "favorites/g", "favorites/h"})
    EXPECT_FALSE(serverDocument(removed)) << removed;
}

TEST_F(DeletionTest, OrphanCleanupDeletesNothingOnAnswersFromTheCache) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "North"}}),
               Write::set("userRouteStats/a", {{"uid", uid}, {"wallId", "w1"}, {"routeId", "r1"}}),
               Write::set("favorites/f", {{"userId", uid}, {"wallId", "w1"}})});
  // Cut before the clean-up starts, so its reads cannot reach the server. A wall absent from the
  // cache may still exist there, and deleting on that answer would remove valid entries.
  transport_->cutConnection();
  settle();
  core::OrphanCleanupServiceUser cleanup(*db_);
  auto out = capture(cleanup.cleanForUser(uid));
  settle();
  ASSERT_TRUE(out->done);
  // Being offline is a normal result with `skipped` set, not an error.
  ASSERT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
  EXPECT_TRUE(out->value->skipped);
  EXPECT_EQ(out->value->deleted, 0);
  // The connection comes back before the documents are checked, so a delete queued while offline
  // would reach the server and show up here.
  transport_->restoreConnection();
  settle();
  EXPECT_TRUE(serverDocument("userRouteStats/a"));
  EXPECT_TRUE(serverDocument("favorites/f"));
}

}  // namespace
}  // namespace dorv::auth::test
