// A write that changes nothing (the delete of a document that is not there) is judged by the
// program's rules like any other: its answer must not tell a caller whether the document exists.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using platform::docdb::Write;

class UnchangedWritesRulesTest : public test::RulesFixture {};

TEST_F(UnchangedWritesRulesTest, DeletingAMissingDocumentIsAnsweredAsDeletingAnExistingOne) {
  seed({Write::set("users/u1/blocks/u9", {{"blockedId", "u9"}}),
        Write::set("walls/hidden", {{"name", "H"}, {"creatorId", "u1"}, {"hidden", true}}),
        Write::set("coAuthorBlocks/u1_u9", {{"blockerId", "u1"}, {"blockedId", "u9"}})});
  struct Case {
    const char* name;
    QString existing, missing;
  } cases[] = {
      {"whom a user blocks", "users/u1/blocks/u9", "users/u1/blocks/u8"},
      {"whether a hidden wall exists", "walls/hidden", "walls/none"},
      {"a refusal of co-authorship", "coAuthorBlocks/u1_u9", "coAuthorBlocks/u1_u8"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(allowed(other, Write::remove(c.existing))) << c.name;
    EXPECT_FALSE(allowed(other, Write::remove(c.missing))) << c.name;
    EXPECT_FALSE(allowed(signedOut, Write::remove(c.existing))) << c.name;
    EXPECT_FALSE(allowed(signedOut, Write::remove(c.missing))) << c.name;
  }
  // A missing document of the caller's own stays theirs to delete; nothing is made by it.
  EXPECT_TRUE(allowed(owner, Write::remove("users/u1/blocks/u8")));
  EXPECT_TRUE(allowed(owner, Write::remove("coAuthorBlocks/u1_u8")));
  EXPECT_FALSE(store().get(platform::backend::Caller::backendService(), "users/u1/blocks/u8"));
  // A document made and removed in one batch is judged too.
  EXPECT_FALSE(allowed(signedOut, {Write::set("walls/none", {{"name", "x"}}), Write::remove("walls/none")}));
}

}  // namespace
}  // namespace dorv::core
