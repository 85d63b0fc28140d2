// The access rules of blocks and reports, judged by the server store: the application's own
// writes pass, another signed-in user and an anonymous caller are refused.
#include <gtest/gtest.h>

#include "core/backend/data_services_rules.h"
#include "features/moderation/backend/moderation_rules.h"
#include "platform/docdb/query.h"
#include "tests/support/rules_fixture.h"

namespace dorv::moderation {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::Write;
using platform::backend::AccessRules;
using platform::backend::Caller;

// The moderation rules beside the rate-limit stamps they need, on their own: the program's
// interim rule for a user's sub-collections would also let a user block themselves.
AccessRules moderationWithStamps() {
  AccessRules rules;
  core::addDataServicesRules(rules);
  addModerationRules(rules);
  return rules;
}

class ModerationRulesTest : public test::RulesFixture {
 protected:
  ModerationRulesTest() : RulesFixture(moderationWithStamps(), {"A", "B"}) {}
  // The merge leaves other fields of the user's stamp document in place, and the time comes from
  // the server rather than the caller. The uid is a parameter so that a test can stamp under a
  // name that isn't the caller's.
  static Write stamp(const QString& uid) {
    return Write::setMerge(QStringLiteral("rateLimits/") + uid, {{QStringLiteral("report"), Value::serverTimestamp()}});
  }
  static Map report(const QString& reporter) {
    return {{"reporterUid", reporter},
            {"targetType", "comment"},
            {"targetPath", "walls/w/routes/r/comments/c"},
            {"reason", "Spam"},
            {"createdAt", Value::serverTimestamp()}};
  }
  // The blocker comes first here but last in the document id: index("A", "B") belongs at
  // blockIndex/B__A.
  static Map index(const QString& blocker, const QString& blocked) {
    return {{"blocker", blocker}, {"blocked", blocked}, {"createdAt", Value::serverTimestamp()}};
  }

  // Aliases for the fixture's callers. The expectations rely on owner signing as A and other as B,
  // the names handed to the constructor; C is a signed-in user outside that list.
  const Caller& a_ = owner;
  const Caller& b_ = other;
  const Caller c_ = Caller::user("C");
  const Caller& nobody_ = signedOut;
};

TEST_F(ModerationRulesTest, ReportsAreCreatedByTheirReporterWithTheStampAndNeverReadOrChanged) {
  Map longReason = report("A");
  // insert replaces the value already under the key, so the map keeps its five fields and breaks
  // just the length limit, by one character.
  longReason.insert("reason", QString(501, u'x'));
  Map extra = report("A");
  extra.insert("x", 1);
  Map badType = report("A");
  badType.insert("targetType", "photo");
  struct Case {
    const char* name;
    const Caller& caller;
    QList<Write> writes;
  } refused[] = {
      {"without the stamp", a_, {Write::set("reports/r1", report("A"))}},
      {"as another reporter", b_, {Write::set("reports/r1", report("A")), stamp("B")}},
      {"with another user's stamp", b_, {Write::set("reports/r1", report("B")), stamp("A")}},
      {"anonymous", nobody_, {Write::set("reports/r1", report("")), stamp("A")}},
      {"reason over 500", a_, {Write::set("reports/r1", longReason), stamp("A")}},
      {"extra field", a_, {Write::set("reports/r1", extra), stamp("A")}},
      {"unknown target", a_, {Write::set("reports/r1", badType), stamp("A")}},
      {"two reports under one stamp",
       a_,
       {Write::set("reports/r1", report("A")), Write::set("reports/r2", report("A")), stamp("A")}},
  };
  // The clock stands still here and the cases share document ids and stamps. Were one batch
  // admitted, its stamp would stay behind, and later cases could be refused for the interval
  // instead of for their own defect.
  for (const Case& c : refused) EXPECT_FALSE(allowed(c.caller, c.writes)) << c.name;
  EXPECT_FALSE(readable(a_, "reports/r2")) << "the refused batch left nothing";
  // The counterpart of the refused cases: same document, own name, own stamp. Its success shows
  // that the earlier refusals come from the spoiled part.
  EXPECT_TRUE(allowed(a_, {Write::set("reports/r1", report("A")), stamp("A")}));
  EXPECT_FALSE(readable(a_, "reports/r1"));
  EXPECT_EQ(visible(a_, docdb::Query::collection("reports")), 0);
  // Moves well past the report interval, so the refused update can't be blamed on the fresh stamp
  // it carries.
  tick(60);
  EXPECT_FALSE(allowed(a_, {Write::update("reports/r1", {{"reason", "Other"}}), stamp("A")}));
  EXPECT_FALSE(allowed(a_, {Write::remove("reports/r1")}));
}

TEST_F(ModerationRulesTest, ASecondReportWaitsForTheInterval) {
  EXPECT_TRUE(allowed(a_, {Write::set("reports/r1", report("A")), stamp("A")}));
  tick(5);
  EXPECT_FALSE(allowed(a_, {Write::set("reports/r2", report("A")), stamp("A")}));
  // The refused attempt at 5 must leave no stamp behind: the interval runs from the accepted
  // report, which is 35 ago at the next try, not from the refused one, 30 ago.
  tick(30);
  EXPECT_TRUE(allowed(a_, {Write::set("reports/r2", report("A")), stamp("A")}));
}

TEST_F(ModerationRulesTest, BlockIndexIsWrittenByItsBlockerAndReadByBothSides) {
  EXPECT_FALSE(allowed(b_, {Write::set("blockIndex/B__A", index("A", "B"))})) << "the blocked user";
  EXPECT_FALSE(allowed(c_, {Write::set("blockIndex/B__A", index("A", "B"))})) << "a third user";
  // C names itself truthfully as the blocker, but the id ends in A; data and id must agree.
  EXPECT_FALSE(allowed(c_, {Write::set("blockIndex/B__A", index("C", "B"))})) << "id names another blocker";
  EXPECT_FALSE(allowed(nobody_, {Write::set("blockIndex/B__A", index("A", "B"))}));
  EXPECT_FALSE(allowed(a_, {Write::set("blockIndex/A__B", index("A", "B"))})) << "halves swapped";
  EXPECT_FALSE(allowed(a_, {Write::set("blockIndex/A__A", index("A", "A"))})) << "oneself";
  EXPECT_TRUE(allowed(a_, {Write::set("blockIndex/B__A", index("A", "B"))}));
  // The document exists now, so this set overwrites it; blocking the same user twice has to stay
  // possible.
  EXPECT_TRUE(allowed(a_, {Write::set("blockIndex/B__A", index("A", "B"))})) << "set again";

  EXPECT_TRUE(readable(a_, "blockIndex/B__A"));
  EXPECT_TRUE(readable(b_, "blockIndex/B__A"));
  EXPECT_FALSE(readable(c_, "blockIndex/B__A"));
  EXPECT_FALSE(readable(nobody_, "blockIndex/B__A"));
  // Both callers run the same filtered query: B is the blocked party and gets the document, C gets
  // none.
  const auto blockedIsB = docdb::Query::collection("blockIndex").where("blocked", "==", Value("B"));
  EXPECT_EQ(visible(b_, blockedIsB), 1);
  EXPECT_EQ(visible(c_, blockedIsB), 0);

  EXPECT_FALSE(allowed(b_, {Write::remove("blockIndex/B__A")}));
  EXPECT_FALSE(allowed(c_, {Write::remove("blockIndex/B__A")}));
  EXPECT_TRUE(allowed(a_, {Write::remove("blockIndex/B__A")}));
}

TEST_F(ModerationRulesTest, PrivateBlocksAreTheOwnersAlone) {
  // The path carries both parties, owner then blocked user, so the document needs nothing but its
  // time.
  const Map data{{"createdAt", Value::serverTimestamp()}};
  EXPECT_FALSE(allowed(b_, {Write::set("users/A/blocks/B", data)}));
  EXPECT_FALSE(allowed(nobody_, {Write::set("users/A/blocks/B", data)}));
  EXPECT_FALSE(allowed(a_, {Write::set("users/A/blocks/A", data)})) << "oneself";
  EXPECT_TRUE(allowed(a_, {Write::set("users/A/blocks/B", data)}));
  EXPECT_EQ(visible(a_, docdb::Query::collection("users/A/blocks")), 1);
  EXPECT_EQ(visible(b_, docdb::Query::collection("users/A/blocks")), 0);
  EXPECT_FALSE(readable(b_, "users/A/blocks/B"));
  EXPECT_FALSE(allowed(b_, {Write::remove("users/A/blocks/B")}));
  EXPECT_TRUE(allowed(a_, {Write::remove("users/A/blocks/B")}));
}

}  // namespace
}  // namespace dorv::moderation
