// The rules of `userPrefs/{uid}` among the program's registered rules, asked directly.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::users {
namespace {

using namespace platform::backend;
namespace docdb = platform::docdb;

// Asks the rule set directly whether a caller may write `userPrefs/u1`, without a store or any
// signed-in session. Each row of a table names a caller, an operation and the expected verdict;
// the loop turns it into a write request by hand and compares the answer of `canWrite`. The owner
// passes for create, update and delete, while another user's update and an anonymous create are
// refused.
TEST(UserPrefsRules, OnlyTheOwnerWritesTheirPreferences) {
  const AccessRules rules = test::programRules();
  struct Case {
    const char* name;
    Caller caller;
    const char* path;
    WriteOp op;
    bool allowed;
  };
  const Case cases[] = {
      {"owner creates", Caller::user("u1"), "userPrefs/u1", WriteOp::Create, true},
      {"owner updates", Caller::user("u1"), "userPrefs/u1", WriteOp::Update, true},
      {"owner deletes", Caller::user("u1"), "userPrefs/u1", WriteOp::Delete, true},
      {"another user", Caller::user("u2"), "userPrefs/u1", WriteOp::Update, false},
      {"signed out", Caller::anonymous(), "userPrefs/u1", WriteOp::Create, false},
  };
  for (const Case& c : cases) {
    docdb::Document doc;
    doc.path = QString::fromLatin1(c.path);
    // A create has no document before it and a delete none after it; an update carries both, here
    // the same empty document.
    const std::optional<docdb::Document> before = c.op == WriteOp::Create ? std::nullopt : std::optional(doc);
    const std::optional<docdb::Document> after = c.op == WriteOp::Delete ? std::nullopt : std::optional(doc);
    PathParams params;
    // No path matching happens here, so the `uid` parameter is bound by hand and has to agree with
    // the id in the paths of the table.
    params.insert(QStringLiteral("uid"), QStringLiteral("u1"));
    const WriteRequest request{c.caller,
                               QString::fromLatin1(c.path),
                               params,
                               c.op,
                               before,
                               after,
                               docdb::Timestamp{},
                               [](const QString&) { return std::optional<docdb::Document>(); },
                               [](const QString&) { return std::optional<docdb::Document>(); }};
    EXPECT_EQ(rules.canWrite(request), c.allowed) << c.name;
  }
}

}  // namespace
}  // namespace dorv::users
