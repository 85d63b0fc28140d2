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

// `owned/{uid}`: its owner; `signed/{id}`: any signed-in caller; `admin/{id}`: administrators.
AccessRules helperRules() {
  AccessRules rules;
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
  EXPECT_FALSE(allowed(owner, {Write::set("roles/u1", {{"role", Value("admin")}}), Write::set("admin/a", {{"x", Value(1)}})}));
  EXPECT_TRUE(allowed(owner, Write::set("roles/u1", {{"role", Value("admin")}})));
  EXPECT_TRUE(allowed(owner, Write::set("admin/a", {{"x", Value(1)}}))) << "once granted before the batch";
}

}  // namespace
}  // namespace dorv::core
