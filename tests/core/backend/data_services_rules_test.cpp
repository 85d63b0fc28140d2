// The data services' rules (crash reports, analytics batches, rate-limit stamps, presence) and the
// rate-limit guard, judged by the server store on a clock the test moves.
#include <gtest/gtest.h>

#include "core/backend/data_services_rules.h"
#include "core/backend/rule_helpers.h"
#include "platform/docdb/error.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using namespace platform::docdb;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::PathParams;
using platform::backend::ServerStore;
using platform::backend::WriteRequest;

// The data services' rules on their own with one stamped collection (comments): the program's
// other rules would let the owner write more of `users/{uid}` than the presence fields.
AccessRules dataServicesWithComments() {
  AccessRules rules;
  rules.allowReadCollection(QStringLiteral("{path=**}"),
                            [](const Caller& c, const PathParams&) { return c.signedIn(); });
  addDataServicesRules(rules);
  rules.allowWrite(QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"),
                   requireRateLimitStamp(QStringLiteral("comment"), [](const WriteRequest& r) {
                     return r.caller.signedIn() && r.after &&
                            r.after->data.value(QStringLiteral("authorId")) == Value(r.caller.uid);
                   }));
  return rules;
}

class DataServicesRulesTest : public test::RulesFixture {
 protected:
  DataServicesRulesTest() : RulesFixture(dataServicesWithComments(), {"alice", "bob"}) {}

  static Write stamp(const QString& uid, const QString& action) {
    return Write::setMerge(QStringLiteral("rateLimits/") + uid, {{action, Value::serverTimestamp()}});
  }
  static Write comment(const QString& id, const QString& author) {
    return Write::set(QStringLiteral("walls/w/routes/r/comments/") + id, {{QStringLiteral("authorId"), author}});
  }
  static Map report(const QString& uid) {
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  }

  const Caller& alice_ = owner;
  const Caller& bob_ = other;
};

TEST_F(DataServicesRulesTest, StampedCreationsAreSpacedOutWithServerTime) {
  EXPECT_TRUE(allowed(alice_, {comment("c1", "alice"), stamp("alice", "comment")}));
  tick(4);
  EXPECT_FALSE(allowed(alice_, {comment("c2", "alice"), stamp("alice", "comment")})) << "4 s after the last comment";
  tick(1);
  EXPECT_TRUE(allowed(alice_, {comment("c2", "alice"), stamp("alice", "comment")})) << "5 s after";
  tick(60);
  EXPECT_FALSE(allowed(alice_, {comment("c3", "alice")})) << "a client that skips the stamp is refused";
  EXPECT_FALSE(allowed(alice_, {comment("c3", "alice"), stamp("alice", "report")})) << "the stamp of another action";
  EXPECT_FALSE(allowed(bob_, {comment("c3", "bob"), stamp("alice", "comment")})) << "another user's stamp";
  // Editing an existing comment carries no stamp.
  EXPECT_TRUE(allowed(alice_, {Write::update(QStringLiteral("walls/w/routes/r/comments/c1"), {{"text", "edit"}})}));
}

TEST_F(DataServicesRulesTest, OneStampAdmitsExactlyOneCreationPerBatch) {
  struct Case {
    const char* name;
    QList<Write> writes;
    bool allowed;
  };
  const Case cases[] = {
      {"three comments, one stamp",
       {comment("c1", "alice"), comment("c2", "alice"), comment("c3", "alice"), stamp("alice", "comment")},
       false},
      {"two comments on two routes, one stamp",
       {comment("c1", "alice"), Write::set(QStringLiteral("walls/w/routes/r2/comments/c2"), {{"authorId", "alice"}}),
        stamp("alice", "comment")},
       false},
      {"one comment and an edit of another, one stamp",
       {comment("c1", "alice"), Write::update(QStringLiteral("walls/w/routes/r/comments/c0"), {{"text", "edit"}}),
        stamp("alice", "comment")},
       true},
      {"one comment, one stamp", {comment("c2", "alice"), stamp("alice", "comment")}, true},
  };
  seed({Write::set(QStringLiteral("walls/w/routes/r/comments/c0"), {{"authorId", "alice"}})});
  for (const Case& c : cases) {
    tick(60);
    EXPECT_EQ(allowed(alice_, c.writes), c.allowed) << c.name;
  }
  EXPECT_FALSE(store().get(Caller::backendService(), QStringLiteral("walls/w/routes/r/comments/c3")))
      << "a refused batch writes none of its comments";
}

TEST_F(DataServicesRulesTest, RateLimitDocumentOwnerOnlyServerTimeAndNoDroppedStamps) {
  EXPECT_TRUE(allowed(alice_, {stamp("alice", "report")}));
  tick(1);
  EXPECT_TRUE(allowed(alice_, {stamp("alice", "invite")})) << "another action's stamp merges beside it";
  const std::optional<Document> doc = store().get(Caller::backendService(), QStringLiteral("rateLimits/alice"));
  ASSERT_TRUE(doc);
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

TEST_F(DataServicesRulesTest, ReportsAndBatchesCarryTheCallersUid) {
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_fp_20260101", report("alice"))}));
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_fp_20260101", report("alice"))}))
      << "the same error on the same day replaces its report";
  EXPECT_FALSE(allowed(bob_, {Write::set("crashReports/alice_fp_20260101", report("bob"))})) << "id of another uid";
  EXPECT_FALSE(allowed(bob_, {Write::set("crashReports/bob_fp_20260101", report("alice"))})) << "uid of another";
  EXPECT_FALSE(allowed(Caller::anonymous(), {Write::set("crashReports/_fp_20260101", report(""))}));
  EXPECT_FALSE(allowed(alice_, {Write::set("crashReports/alice_x", {{"uid", "alice"}, {"createdAt", Timestamp{5}}})}))
      << "createdAt is the server's time";
  EXPECT_FALSE(allowed(alice_, {Write::remove("crashReports/alice_fp_20260101")}));

  EXPECT_TRUE(allowed(alice_, {Write::set("analyticsBatches/alice_k2_abcd", report("alice"))}));
  EXPECT_TRUE(allowed(alice_, {Write::set("analyticsBatches/alice_k2_abcd", report("alice"))})) << "a re-sent batch";
  EXPECT_FALSE(allowed(bob_, {Write::set("analyticsBatches/alice_k3_abcd", report("bob"))}));
  EXPECT_FALSE(allowed(bob_, {Write::set("analyticsBatches/alicex_k3_abcd", report("alice"))}));
}

// A crash report is bounded in size, and one write carries one report: a flood of reports costs as
// many requests, each judged on its own.
TEST_F(DataServicesRulesTest, ACrashReportIsOneBoundedDocumentPerWrite) {
  auto withStack = [](qint64 characters) {
    Map r = report("alice");
    r.insert(QStringLiteral("stack"), QString(qsizetype(characters), QLatin1Char('x')));
    return r;
  };
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_fits_20260101", withStack(kMaxCrashReportSize - 200))}));
  EXPECT_FALSE(allowed(alice_, {Write::set("crashReports/alice_large_20260101", withStack(kMaxCrashReportSize))}))
      << "larger than the server takes";
  EXPECT_FALSE(allowed(alice_, {Write::set("crashReports/alice_a_20260101", report("alice")),
                                Write::set("crashReports/alice_b_20260101", report("alice"))}))
      << "two reports in one write";
  EXPECT_TRUE(allowed(alice_, {Write::set("crashReports/alice_c_20260101", report("alice")),
                               Write::set("analyticsBatches/alice_k9_abcd", report("alice"))}))
      << "one report beside other documents";
  // Analytics batches likewise: 400 in one commit were 400 documents for the price of one request.
  QList<Write> flood;
  for (int i = 0; i < 400; ++i)
    flood << Write::set(QStringLiteral("analyticsBatches/alice_f%1_abcd").arg(i), report("alice"));
  EXPECT_FALSE(allowed(alice_, flood)) << "400 batches in one write";
  EXPECT_FALSE(allowed(alice_, flood.mid(0, 2))) << "two batches in one write";
  EXPECT_TRUE(allowed(alice_, flood.mid(0, 1)));
}

TEST_F(DataServicesRulesTest, PresenceUpdatesOfTheOwnUserDocument) {
  store().commit(Caller::backendService(), {Write::set("users/alice", {{"displayName", "Alice"}})});
  const Map presence{{"isOnline", true}, {"lastSeenAt", Value::serverTimestamp()}};
  EXPECT_TRUE(allowed(alice_, {Write::update("users/alice", presence)}));
  EXPECT_FALSE(allowed(bob_, {Write::update("users/alice", presence)}));
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"isOnline", "yes"}})})) << "not a boolean";
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"isOnline", false}, {"displayName", "Eve"}})}))
      << "presence updates touch nothing else";
  EXPECT_FALSE(allowed(alice_, {Write::update("users/alice", {{"lastSeenAt", Timestamp{9}}})}));
  EXPECT_FALSE(allowed(alice_, {Write::set("users/alice", presence)})) << "a set may replace the whole document";
}

// With the production defaults (signed-in users read everything), the data services' collections
// stay private: nobody reads another user's crash reports or batches, stamps only their owner.
class DataServicesPrivateCollections : public test::RulesFixture {
 protected:
  DataServicesPrivateCollections() : RulesFixture(withDefaults(), {"alice", "bob"}) {}
  static AccessRules withDefaults() {
    AccessRules rules = AccessRules::defaults();
    addDataServicesRules(rules);
    return rules;
  }
};

TEST_F(DataServicesPrivateCollections, ReportsBatchesAndStampsAreNotReadableByOtherUsers) {
  const Caller& alice = owner;
  const Caller& bob = other;
  store().commit(
      alice, {Write::set("crashReports/alice_fp_20260101", {{"uid", "alice"}, {"createdAt", Value::serverTimestamp()}}),
              Write::set("analyticsBatches/alice_k1_abcd", {{"uid", "alice"}, {"createdAt", Value::serverTimestamp()}}),
              Write::setMerge("rateLimits/alice", {{"report", Value::serverTimestamp()}})});
  seed({Write::set("walls/w1", {{"name", "Wall"}})});

  struct Case {
    const char* who;
    const Caller& caller;
    const char* path;
    bool readable;
  };
  const Case cases[] = {
      {"owner", alice, "crashReports/alice_fp_20260101", false},
      {"other", bob, "crashReports/alice_fp_20260101", false},
      {"owner", alice, "analyticsBatches/alice_k1_abcd", false},
      {"other", bob, "analyticsBatches/alice_k1_abcd", false},
      {"owner", alice, "rateLimits/alice", true},
      {"other", bob, "rateLimits/alice", false},
      {"other", bob, "walls/w1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(readable(c.caller, c.path), c.readable) << c.who << " " << c.path;
  EXPECT_TRUE(store().get(Caller::backendService(), "crashReports/alice_fp_20260101").has_value());
  // A collection nobody reads is refused; one whose documents are each their owner's is filtered.
  EXPECT_TRUE(queryRefused(bob, Query::collection("crashReports")));
  EXPECT_TRUE(queryRefused(alice, Query::collection("analyticsBatches")));
  EXPECT_TRUE(store().runQuery(bob, Query::collection("rateLimits")).documents.empty());
  EXPECT_EQ(store().runQuery(alice, Query::collection("rateLimits")).documents.size(), 1u);
}

// The published version: every caller reads `config/`, signed in or not; no client writes it, with
// the production defaults as with the data services' rules alone.
TEST(DataServicesConfig, EveryCallerReadsTheVersionDocumentAndNoClientWritesIt) {
  for (const bool withDefaults : {true, false}) {
    SCOPED_TRACE(withDefaults ? "production defaults" : "data services' rules alone");
    QTemporaryDir dir;
    AccessRules rules = withDefaults ? AccessRules::defaults() : AccessRules();
    addDataServicesRules(rules);
    ServerStore store(dir.filePath("store.db"), std::move(rules), [] { return Timestamp{1'700'000'000'000'000}; });
    store.commit(Caller::backendService(), {Write::set("config/app_version", {{"latestVersion", "1.13.0"}})});
    struct Case {
      const char* who;
      Caller caller;
    };
    const Case cases[] = {{"signed out", Caller::anonymous()}, {"signed in", Caller::user("alice")}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.who);
      const std::optional<Document> doc = store.get(c.caller, "config/app_version");
      ASSERT_TRUE(doc.has_value());
      EXPECT_EQ(doc->data.value("latestVersion"), Value("1.13.0"));
      EXPECT_EQ(static_cast<int>(store.runQuery(c.caller, Query::collection("config")).documents.size()), 1);
      const QList<Write> writes[] = {{Write::set("config/app_version", {{"latestVersion", "9.9.9"}})},
                                     {Write::setMerge("config/app_version", {{"minimumVersion", "9.9.9"}})},
                                     {Write::set("config/other", {{"x", 1}})},
                                     {Write::remove("config/app_version")}};
      for (const QList<Write>& w : writes) {
        try {
          store.commit(c.caller, w);
          ADD_FAILURE() << "a client wrote " << w.first().path.toStdString();
        } catch (const DocdbError& e) {
          EXPECT_EQ(e.code(), ErrorCode::PermissionDenied);
        }
      }
    }
    EXPECT_EQ(store.get(Caller::backendService(), "config/app_version")->data.value("latestVersion"), Value("1.13.0"));
  }
}

}  // namespace
}  // namespace dorv::core
