// The tests every feature's rules share, judged through a store: owner, signed-in and
// administrator checks of a write, as the program's callers make them.
#include <gtest/gtest.h>

#include "core/backend/rule_helpers.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

namespace docdb = platform::docdb;
using docdb::Value;
using docdb::Write;
using platform::backend::AccessRules;
using platform::backend::WriteRequest;

constexpr qint64 kMaxWalls = 3;

// A wall created in a batch that counts it: the creator's `counters/{uid}` goes up by the number of
// walls the batch creates, and no further than kMaxWalls.
bool countsTheBatchsWalls(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const auto count = [](const std::optional<platform::docdb::Document>& d) {
    return d ? d->data.value(QStringLiteral("walls")).toInt() : 0;
  };
  const QString counter = QStringLiteral("counters/") + r.caller.uid;
  const qint64 after = count(r.getAfter(counter));
  return after == count(r.getBefore(counter)) + creationsInBatch(r, QStringLiteral("walls/{wallId}")) &&
         after <= kMaxWalls;
}

// `owned/{uid}`: its owner; `signed/{id}`: any signed-in caller; `admin/{id}`: administrators, who
// alone read `secret/{id}`; `walls/{id}` and `counters/{uid}`: the counted creations.
AccessRules helperRules() {
  AccessRules rules;
  rules.allowRead(QStringLiteral("secret/{id}"), &readerIsAdministrator);
  rules.allowWrite(QStringLiteral("walls/{wallId}"), [](const WriteRequest& r) {
    return r.op == platform::backend::WriteOp::Create && countsTheBatchsWalls(r);
  });
  rules.allowWrite(QStringLiteral("counters/{uid}"),
                   [](const WriteRequest& r) { return isOwner(r.caller, r.params) && countsTheBatchsWalls(r); });
  rules.allowWrite(QStringLiteral("owned/{uid}"), [](const WriteRequest& r) { return isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("signed/{id}"), [](const WriteRequest& r) { return isSignedIn(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("admin/{id}"), &isAdministrator);
  rules.allowWrite(QStringLiteral("roles/{uid}"), [](const WriteRequest& r) { return isOwner(r.caller, r.params); });
  return rules;
}

class RuleHelpersTest : public test::RulesFixture {
 protected:
  RuleHelpersTest() : RulesFixture(helperRules()) {}
};

TEST_F(RuleHelpersTest, OwnerSignedInAndAdministratorChecks) {
  const platform::backend::Caller& admin = administrator();
  const Write note = Write::set("signed/n", {{"x", Value(1)}});
  struct Case {
    const char* name;
    const platform::backend::Caller& caller;
    Write write;
    bool allowed;
  } cases[] = {
      {"owner writes own", owner, Write::set("owned/u1", {{"x", Value(1)}}), true},
      {"other writes the owner's", other, Write::set("owned/u1", {{"x", Value(1)}}), false},
      {"signed out writes the owner's", signedOut, Write::set("owned/u1", {{"x", Value(1)}}), false},
      {"any signed-in", other, note, true},
      {"signed out", signedOut, note, false},
      {"administrator", admin, Write::set("admin/a", {{"x", Value(1)}}), true},
      {"owner is no administrator", owner, Write::set("admin/a", {{"x", Value(1)}}), false},
      {"signed out is no administrator", signedOut, Write::set("admin/a", {{"x", Value(1)}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(c.caller, c.write), c.allowed) << c.name;
}

TEST_F(RuleHelpersTest, ABatchCannotMakeItsOwnCallerAnAdministrator) {
  // The role is judged as it was before the batch, so granting it in the same batch counts for nothing.
  EXPECT_FALSE(
      allowed(owner, {Write::set("roles/u1", {{"role", Value("admin")}}), Write::set("admin/a", {{"x", Value(1)}})}));
  EXPECT_TRUE(allowed(owner, Write::set("roles/u1", {{"role", Value("admin")}})));
  EXPECT_TRUE(allowed(owner, Write::set("admin/a", {{"x", Value(1)}}))) << "once granted before the batch";
}

TEST_F(RuleHelpersTest, ReadRulesLookUpTheCallersRole) {
  seed({Write::set("secret/s1", {{"x", Value(1)}}), Write::set("secret/s2", {{"x", Value(2)}})});
  const platform::backend::Caller& admin = administrator();
  EXPECT_TRUE(readable(admin, "secret/s1"));
  EXPECT_EQ(visible(admin, platform::docdb::Query::collection("secret")), 2);
  EXPECT_EQ(store().lastQueryStats().lookupReads, 1) << "the role is read once for the whole query";
  EXPECT_FALSE(readable(owner, "secret/s1"));
  EXPECT_FALSE(readable(signedOut, "secret/s1"));
  EXPECT_EQ(visible(other, platform::docdb::Query::collection("secret")), 0);
}

// A counter written in the batch of the creations it counts is checked against all of them.
TEST_F(RuleHelpersTest, ACounterCountsEveryCreationOfItsBatch) {
  auto walls = [](std::initializer_list<const char*> ids, qint64 counted) {
    QList<Write> writes;
    for (const char* id : ids) writes << Write::set(QStringLiteral("walls/") + id, {{"name", Value(id)}});
    writes << Write::setMerge("counters/u1", {{"walls", Value::increment(counted)}});
    return writes;
  };
  struct Case {
    const char* name;
    QList<Write> writes;
    bool allowed;
  } cases[] = {
      {"two walls counted once", walls({"a", "b"}, 1), false},
      {"two walls counted twice", walls({"a", "b"}, 2), true},
      {"a wall not counted", {Write::set("walls/c", {{"name", Value("c")}})}, false},
      {"two walls past the limit", walls({"c", "d"}, 2), false},
      {"one wall up to the limit", walls({"c"}, 1), true},
      {"a counter raised without a wall",
       {Write::setMerge("counters/u1", {{"walls", Value::increment(qint64(1))}})},
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(owner, c.writes), c.allowed) << c.name;
  EXPECT_EQ(store().get(platform::backend::Caller::backendService(), "counters/u1")->data.value("walls"), Value(3));
}

}  // namespace
}  // namespace dorv::core
