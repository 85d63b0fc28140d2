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
  // A statistics record names a route that exists: the routes its ids name.
  seed({Write::set("walls/wa", {{"name", "A"}, {"creatorId", "u9"}}), Write::set("walls/wa/routes/w1", {{"name", "1"}}),
        Write::set("walls/wa/routes/w2", {{"name", "2"}}), Write::set("walls/wa/routes/w3", {{"name", "3"}})});
  struct Collection {
    const char* name;
    const char* ownerField;
  } collections[] = {{"userRouteStats", "uid"}};
  for (const Collection& c : collections) {
    const QString collection = QString::fromLatin1(c.name);
    const QString field = QString::fromLatin1(c.ownerField);
    const auto doc = [&](const QString& id, const QString& owner) {
      return Write::set(
          collection + QLatin1Char('/') + id,
          Map{{field, owner}, {"routeId", id.section(QLatin1Char('_'), 1)}, {"wallId", "wa"}, {"attempts", 1}});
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

// A collection with rules of its own is judged by them alone, through the program's whole rule set:
// the broad owner rules of a user's documents do not let through what the narrow ones refuse.
class NarrowRulesTest : public test::RulesFixture {};

TEST_F(NarrowRulesTest, ABlockIsJudgedByTheBlockRulesAlone) {
  using platform::docdb::Timestamp;
  using platform::docdb::Value;
  const Map valid{{"createdAt", Value::serverTimestamp()}};
  struct Case {
    const char* name;
    QString path;
    Map data;
    bool allowed;
  } cases[] = {
      {"a block", "users/u1/blocks/u2", valid, true},
      {"extra fields", "users/u1/blocks/u2", Map{{"createdAt", Value::serverTimestamp()}, {"note", "x"}}, false},
      {"back-dated", "users/u1/blocks/u2", Map{{"createdAt", Timestamp{1}}}, false},
      {"oneself", "users/u1/blocks/u1", valid, false},
      {"a large document", "users/u1/blocks/u3",
       Map{{"createdAt", Value::serverTimestamp()}, {"padding", QString(900 * 1024, QLatin1Char('x'))}}, false},
      // A sub-collection without rules of its own is nobody's to write, not even its user's.
      {"another sub-collection", "users/u1/notes/n1", Map{{"text", "x"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(owner, Write::set(c.path, c.data)), c.allowed) << c.name;
}

// Each sub-collection of a user document answers to rules of its own; one that has none is read by
// nobody. The user's blocks and notifications stay theirs to read, and no one else's.
TEST_F(NarrowRulesTest, EverySubCollectionOfAUserHasItsOwnReadRule) {
  using platform::docdb::Query;
  using platform::docdb::Timestamp;
  seed({Write::set("users/u1/blocks/u3", Map{{"createdAt", Timestamp{1}}}),
        Write::set("users/u1/notifications/n1", Map{{"type", "new_follower"}, {"read", false}}),
        Write::set("users/u1/notes/n1", Map{{"text", "x"}})});
  struct Case {
    const char* path;
    bool owner;
  } cases[] = {{"users/u1/blocks/u3", true}, {"users/u1/notifications/n1", true}, {"users/u1/notes/n1", false}};
  for (const Case& c : cases) {
    const QString path = QString::fromLatin1(c.path);
    EXPECT_EQ(readable(owner, path), c.owner) << c.path;
    EXPECT_FALSE(readable(other, path)) << c.path;
    EXPECT_EQ(visible(owner, Query::collection(path.section(QLatin1Char('/'), 0, 2))), c.owner ? 1 : 0) << c.path;
  }
}

TEST_F(NarrowRulesTest, ThePresenceFieldsKeepTheirFormsInTheUserDocument) {
  using platform::docdb::Timestamp;
  using platform::docdb::Value;
  seed({Write::set("users/u1", Map{{"uid", "u1"}, {"displayName", "Ada"}, {"isOnline", false}})});
  struct Case {
    const char* name;
    Map fields;
    bool allowed;
  } cases[] = {
      {"online", Map{{"isOnline", true}, {"lastSeenAt", Value::serverTimestamp()}}, true},
      {"online as text", Map{{"isOnline", "yes"}}, false},
      {"seen long ago", Map{{"lastSeenAt", Timestamp{1}}}, false},
      {"a new name beside a forged time", Map{{"displayName", "Bea"}, {"lastSeenAt", Timestamp{1}}}, false},
      {"a new name", Map{{"displayName", "Bea"}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(owner, Write::update("users/u1", c.fields)), c.allowed) << c.name;
}

}  // namespace
}  // namespace dorv::core
