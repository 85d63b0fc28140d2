// The per-user collections whose document ids name their owner ("{uid}_..."), among the program's
// registered rules: only the owner creates or changes a document under an id that begins with
// their uid, so nobody can take the id another user's document will have.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

class OwnerIdRulesTest : public test::RulesFixture {};

TEST_F(OwnerIdRulesTest, OnlyTheOwnerWritesUnderAnIdThatNamesThem) {
  struct Collection {
    const char* name;
    const char* ownerField;
  } collections[] = {{"favorites", "userId"},
                     {"routeFavorites", "userId"},
                     {"userRouteStats", "uid"},
                     {"follows", "followerId"},
                     {"invites", "ownerId"}};
  for (const Collection& c : collections) {
    const QString collection = QString::fromLatin1(c.name);
    const QString field = QString::fromLatin1(c.ownerField);
    const auto doc = [&](const QString& id, const QString& owner) {
      return Write::set(collection + QLatin1Char('/') + id, Map{{field, owner}, {"x", 1}});
    };
    SCOPED_TRACE(c.name);
    // Squatting: another user takes the owner's future id, with their own uid inside.
    EXPECT_FALSE(allowed(other, doc("u1_w1", "u2")));
    EXPECT_FALSE(allowed(other, doc("u1_w1", "u1")));
    // The owner's own ids, and nobody else's.
    EXPECT_TRUE(allowed(owner, doc("u1_w1", "u1")));
    EXPECT_TRUE(allowed(other, doc("u2_w1", "u2")));
    EXPECT_FALSE(allowed(owner, doc("w2", "u1"))) << "an id without its owner";
    EXPECT_FALSE(allowed(owner, doc("u1x_w2", "u1"))) << "another uid that begins like the owner's";
    EXPECT_FALSE(allowed(owner, doc("u1_", "u1"))) << "nothing after the owner";
    EXPECT_FALSE(allowed(signedOut, doc("u1_w3", "u1")));
    // The owner changes and removes their own document; the other user does neither.
    EXPECT_TRUE(allowed(owner, doc("u1_w1", "u1")));
    EXPECT_FALSE(allowed(other, Write::remove(collection + QStringLiteral("/u1_w1"))));
    EXPECT_TRUE(allowed(owner, Write::remove(collection + QStringLiteral("/u1_w1"))));
  }
}

}  // namespace
}  // namespace dorv::core
