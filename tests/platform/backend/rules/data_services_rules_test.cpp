/*
 * Checks the access rules for rate-limit stamps, crash reports, analytics batches and presence
 * updates by committing writes to a real server store and noting whether each is accepted. The
 * fixture adds a stamped comments collection next to the rules under test and gives the store a
 * clock that moves when a test calls tick(). Accepted writes stay in the store, so the steps of a
 * test build on each other and their order matters. Small helpers make the stamp, comment and
 * report writes, and the tests change one part of them at a time to show what is refused.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/backend/rules/data_services_rules.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

// Timestamps count microseconds, so tick(4) moves the clock by 4'000'000.
constexpr qint64 kSecond = 1'000'000;

// A store with the data services' rules and one stamped collection (comments) on a clock the
// test moves.
class DataServicesRulesTest : public ::testing::Test {
 protected:
  DataServicesRulesTest() {
    AccessRules rules;
    rules.allowReadCollection(QStringLiteral("{path=**}"), [](const Caller& c, const PathParams&) { return c.signedIn(); });
    addDataServicesRules(rules);
    // Wraps the collection's own condition in the stamp check, so a new comment needs both an
    // authorId equal to the caller and a fresh comment stamp in the same commit.
    rules.allowWrite(QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"),
                     requireRateLimitStamp(QStringLiteral("comment"), [](const WriteRequest& r) {
                       // Without a state after the write, as in a removal, the condition fails.
                       // For an update, after is the merged document, so an edit that sends just
                       // text still carries its authorId.
                       return r.caller.signedIn() && r.after &&
                              r.after->data.value(QStringLiteral("authorId")) == Value(r.caller.uid);
                     }));
    // The store asks for the time through this function whenever it needs it, so a tick() takes
    // effect at once for server timestamps and for the spacing of stamps.
    store_ = std::make_unique<ServerStore>(dir_.filePath("store.db"), std::move(rules), [this] { return clock_; });
  }

  // Commits all writes as one batch and returns whether it was accepted. A refusal must carry
  // PermissionDenied; another code is recorded as a failure, so a broken write cannot pass for a
  // refused one.
  bool allowed(const Caller& caller, const QList<Write>& writes) {
    try {
      store_->commit(caller, writes);
      return true;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::PermissionDenied) << e.what();
      return false;
    }
  }
  void tick(qint64 seconds) { clock_.micros += seconds * kSecond; }
  // Merged, so that stamping one action keeps the stamps of the others in the same document.
  static Write stamp(const QString& uid, const QString& action) {
    return Write::setMerge(QStringLiteral("rateLimits/") + uid, {{action, Value::serverTimestamp()}});
  }
  static Write comment(const QString& id, const QString& author) {
    return Write::set(QStringLiteral("walls/w/routes/r/comments/") + id, {{QStringLiteral("authorId"), author}});
  }
  // The smallest body that the report and batch rules accept. The uid is a parameter so that a
  // test can make it differ from the caller or from the document id.
  static Map report(const QString& uid) {
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  }

  // The store is declared after the directory and the clock and so is destroyed before them, while
  // its file and the clock it reads still exist.
  QTemporaryDir dir_;
  Timestamp clock_{1'700'000'000'000'000};
  std::unique_ptr<ServerStore> store_;
  const Caller alice_ = Caller::user("alice");
  const Caller bob_ = Caller::user("bob");
};

TEST_F(DataServicesRulesTest, StampedCreationsAreSpacedOutWithServerTime) {
  EXPECT_TRUE(allowed(alice_, {comment("c1", "alice"), stamp("alice", "comment")}));
  tick(4);
  EXPECT_FALSE(allowed(alice_, {comment("c2", "alice"), stamp("alice", "comment")})) << "4 s after the last comment";
  // The refused commit at 4 s must not have stored its stamp: measured from there, this attempt
  // would come after just 1 s and fail.
  tick(1);
  EXPECT_TRUE(allowed(alice_, {comment("c2", "alice"), stamp("alice", "comment")})) << "5 s after";
  // A long pause, so that the refusals below cannot be put down to the 5 s spacing.
  tick(60);
  EXPECT_FALSE(allowed(alice_, {comment("c3", "alice")})) << "a client that skips the stamp is refused";
  EXPECT_FALSE(allowed(alice_, {comment("c3", "alice"), stamp("alice", "report")})) << "the stamp of another action";
  EXPECT_FALSE(allowed(bob_, {comment("c3", "bob"), stamp("alice", "comment")})) << "another user's stamp";
  // Editing an existing comment carries no stamp.
  EXPECT_TRUE(allowed(alice_, {Write::update(QStringLiteral("walls/w/routes/r/comments/c1"), {{"text", "edit"}})}));
}

TEST_F(DataServicesRulesTest, RateLimitDocumentOwnerOnlyServerTimeAndNoDroppedStamps) {
  EXPECT_TRUE(allowed(alice_, {stamp("alice", "report")}));
  // One second is less than the spacing of comments, yet the next stamp passes, since it belongs
  // to another action.
  tick(1);
  EXPECT_TRUE(allowed(alice_, {stamp("alice", "invite")})) << "another action's stamp merges beside it";
  const std::optional<Document> doc = store_->get(Caller::backendService(), QStringLiteral("rateLimits/alice"));
  ASSERT_TRUE(doc);
  // The two fields are report and invite, which shows that the second stamp did not replace the
  // first.
  EXPECT_EQ(doc->data.size(), 2);
  tick(60);
  EXPECT_FALSE(allowed(bob_, {stamp("alice", "report")})) << "not the owner";
  EXPECT_FALSE(allowed(Caller::anonymous(), {stamp("alice", "report")}));
  EXPECT_FALSE(allowed(alice_, {Write::setMerge("rateLimits/alice", {{"report", Timestamp{1}}})}))
      << "a stamp is the server's time, not the client's";
  EXPECT_FALSE(allowed(alice_, {stamp("alice", "likes")})) << "unknown action";
  EXPECT_FALSE(allowed(alice_, {Write::set("rateLimits/alice", {{"report", Value::serverTimestamp()}})}))
      << "a plain set would drop the invite stamp";
  EXPECT_FALSE(allowed(alice_, {Write::remove("rateLimits/alice")}));
}

// A report is tied to its sender twice, by the start of its id and by its uid field, and both must
// match the caller. Writing the same id again is accepted, which lets a repeated or re-sent report
// take the place of the first.
TEST_F(DataServicesRulesTest, ReportsAndBatchesCarryTheCallersUid) {
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_fp_20260101", report("alice"))}));
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_fp_20260101", report("alice"))}))
      << "the same error on the same day replaces its report";
  EXPECT_FALSE(allowed(bob_, {Write::set("crashReports/alice_fp_20260101", report("bob"))})) << "id of another uid";
  EXPECT_FALSE(allowed(bob_, {Write::set("crashReports/bob_fp_20260101", report("alice"))})) << "uid of another";
  // With an empty uid, the id "_fp_20260101" and the uid field agree with each other, so the
  // refusal has to come from the caller not being signed in.
  EXPECT_FALSE(allowed(Caller::anonymous(), {Write::set("crashReports/_fp_20260101", report(""))}));
  EXPECT_FALSE(allowed(alice_, {Write::set("crashReports/alice_x", {{"uid", "alice"}, {"createdAt", Timestamp{5}}})}))
      << "createdAt is the server's time";
  EXPECT_FALSE(allowed(alice_, {Write::remove("crashReports/alice_fp_20260101")}));

  EXPECT_TRUE(allowed(alice_, {Write::set("analyticsBatches/alice_k2_abcd", report("alice"))}));
  EXPECT_TRUE(allowed(alice_, {Write::set("analyticsBatches/alice_k2_abcd", report("alice"))})) << "a re-sent batch";
  EXPECT_FALSE(allowed(bob_, {Write::set("analyticsBatches/alice_k3_abcd", report("bob"))}));
  // The id begins with the letters of alice but not with "alice_", and neither it nor the uid
  // field matches bob.
  EXPECT_FALSE(allowed(bob_, {Write::set("analyticsBatches/alicex_k3_abcd", report("alice"))}));
}

TEST_F(DataServicesRulesTest, PresenceUpdatesOfTheOwnUserDocument) {
  // Created by the backend, because the presence rule is about updates and needs a document to
  // update. displayName is there so that a step below can try to change it.
  store_->commit(Caller::backendService(), {Write::set("users/alice", {{"displayName", "Alice"}})});
  const Map presence{{"isOnline", true}, {"lastSeenAt", Value::serverTimestamp()}};
  EXPECT_TRUE(allowed(alice_, {Write::update("users/alice", presence)}));
  EXPECT_FALSE(allowed(bob_, {Write::update("users/alice", presence)}));
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"isOnline", "yes"}})})) << "not a boolean";
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"isOnline", false}, {"displayName", "Eve"}})}))
      << "presence updates touch nothing else";
  // lastSeenAt has to be the server's time, so a value chosen by the client is refused even from
  // the owner.
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"lastSeenAt", Timestamp{9}}})}));
  EXPECT_FALSE(allowed(alice_, {Write::set("users/alice", presence)})) << "a set may replace the whole document";
}

}  // namespace
}  // namespace dorv::platform::backend
