// The forms of a wall's fields as the program's rules hold them: another climber's community edit
// of a visible wall goes through, the same edit with a value out of its type or bounds is refused,
// and a creation carries only the wall's keys in their forms.
#include <gtest/gtest.h>

#include "features/walls/backend/wall_fields.h"
#include "tests/support/rules_fixture.h"

namespace dorv::walls {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// Each test gets a fresh fixture, so each starts from the same stored wall: w1, visible, created
// by `owner`. `other` therefore makes community edits of it, while `owner` edits as its creator.
class WallFieldsRulesTest : public test::RulesFixture {
 protected:
  WallFieldsRulesTest() {
    // The stored wall has no description, location, coordinates or opening hours, so an edit with
    // those keys adds them and does not replace earlier values.
    seed({Write::set("walls/w1", {{"name", "North"},
                                  {"creatorId", owner.uid},
                                  {"creatorName", "Eva"},
                                  {"createdAt", now()},
                                  {"routeCount", 2},
                                  {"hidden", false},
                                  {"visibleSince", now()},
                                  {"country", "Slovensko"},
                                  {"photoUrls", Array{}}})});
  }
  // Reads as the backend's service, so a look at the stored data does not depend on what a user
  // may read. The wall must exist, since the result is dereferenced without a check.
  Map storedWall() { return store().get(Caller::backendService(), "walls/w1")->data; }
};

TEST_F(WallFieldsRulesTest, ACommunityEditTakesEachFieldInItsFormOnly) {
  // 900 * 1024 is 921,600 characters. The value is still text, the right type for a name or a
  // description, so it stands for the out-of-bounds cases and not for those of a wrong type.
  const QString big(900 * 1024, QLatin1Char('x'));
  struct Case {
    const char* name;
    Map fields;
    bool allowed;
  } cases[] = {
      {"the edit page's fields",
       {{"name", "North face"},
        {"description", "Steep"},
        {"location", "Bratislava"},
        {"lat", 48.1},
        {"lng", 17.1},
        {"openingHours", Map{{"mon", "9-22"}, {"sun", nullptr}}},
        {"imageUrl", "https://example.org/a.jpg"},
        {"photoUrls", Array{"https://example.org/a.jpg", "http://127.0.0.1:9/o/b.jpg"}}},
       true},
      {"a name of 900 KiB", {{"name", big}}, false},
      {"a name of 101 units", {{"name", QString(kWallNameMaxLength + 1, QLatin1Char('n'))}}, false},
      {"a blank name", {{"name", "  "}}, false},
      {"a number as description", {{"description", 5}}, false},
      {"a description of 900 KiB", {{"description", big}}, false},
      {"lat as a word", {{"lat", "north"}}, false},
      {"lat beyond the pole", {{"lat", 91.0}}, false},
      {"lng beyond the date line", {{"lng", -180.5}}, false},
      {"photo addresses as a map", {{"photoUrls", Map{{"a", "https://example.org/a.jpg"}}}}, false},
      {"a local file as photo", {{"imageUrl", "file:///etc/passwd"}}, false},
      {"a local file in the list", {{"photoUrls", Array{"file:///etc/passwd"}}}, false},
      {"another scheme", {{"mapImageUrl", "javascript:alert(1)"}}, false},
      {"opening hours as text", {{"openingHours", "always"}}, false},
      {"opening hours of 15 days",
       {{"openingHours",
         [] {
           // Fifteen entries, d0 to d14, each a short text like the hours in the accepted case
           // above.
           Map m;
           for (int i = 0; i < 15; ++i) m.insert(QStringLiteral("d%1").arg(i), "9-5");
           return m;
         }()}},
       false},
      {"the name deleted", {{"name", Value::deleteField()}}, false},
      {"the country deleted", {{"country", Value::deleteField()}}, false},
      {"an unknown key", {{"extra", "x"}}, false},
  };
  // The accepted edit is the first row, and it is really written: the reads after the loop look
  // for its values.
  for (const Case& c : cases) {
    EXPECT_EQ(allowed(other, Write::update("walls/w1", c.fields)), c.allowed) << c.name;
    // The signed-out caller sends the same fields, the well-formed first row included, so a
    // correct form does not stand in for being signed in.
    EXPECT_FALSE(allowed(signedOut, Write::update("walls/w1", c.fields))) << c.name;
  }
  // One row alone is expected to pass, so the stored name and latitude must still be those of that
  // row. A refused update that had written part of its fields would show here.
  EXPECT_EQ(storedWall().value("name"), Value("North face"));
  EXPECT_EQ(storedWall().value("lat"), Value(48.1));
  // The creator's own edits are held to the same forms.
  EXPECT_FALSE(allowed(owner, Write::update("walls/w1", {{"name", big}})));
  // Null is an accepted form of the description, unlike the number 5 in the table. The creation
  // form below sends null for an empty description as well.
  EXPECT_TRUE(allowed(owner, Write::update("walls/w1", {{"description", nullptr}})));
}

// A climber's community edits of walls they did not create come five seconds apart at least, on
// any wall; the creator's own edits are not spaced out.
TEST_F(WallFieldsRulesTest, CommunityEditsAreSpacedOutPerClimber) {
  // w2 belongs to u4, so `owner` and `other` are both community editors there, while `owner` is
  // still the creator of w1.
  seed({Write::set("walls/w2", {{"name", "South"}, {"creatorId", "u4"}, {"hidden", false}})});
  // Second 0 of this test's timeline: this accepted edit starts the wait of `other`.
  ASSERT_TRUE(allowed(other, Write::update("walls/w1", {{"description", "one"}})));
  tick(4);
  EXPECT_FALSE(allowed(other, Write::update("walls/w1", {{"description", "two"}}))) << "four seconds later";
  // Same second, different wall: the wait is kept per climber, so changing walls does not get
  // round it.
  EXPECT_FALSE(allowed(other, Write::update("walls/w2", {{"description", "two"}}))) << "on another wall";
  // The creator's edit and the community edit on the next line come in the same second and both
  // pass, so an edit of one's own wall does not start the wait for edits of other people's walls.
  EXPECT_TRUE(allowed(owner, Write::update("walls/w1", {{"description", "the creator's"}})));
  EXPECT_TRUE(allowed(owner, Write::update("walls/w2", {{"description", "another's"}})))
      << "another climber's own spacing";
  // The stamp is the backend's: it is not dropped to start again.
  EXPECT_FALSE(allowed(other, Write::set("rateLimits/u2", {})));
  // 4 + 2 makes six seconds since the accepted edit, but two since the refused attempts. The edit
  // below passes, so a refused attempt does not start the wait again.
  tick(2);
  // This edit succeeds on the wall where the same climber was refused two seconds earlier.
  EXPECT_TRUE(allowed(other, Write::update("walls/w2", {{"description", "two"}})));
  // The stamp equals the update time of the wall it belongs to: both were written with the time of
  // the same commit, not with a time the client sent.
  EXPECT_EQ(store().get(Caller::backendService(), "rateLimits/u2")->data.value("wallEdit"),
            Value(store().get(Caller::backendService(), "walls/w2")->updateTime));
}

// The base wall in `create` is complete and well formed, and each call changes or adds keys on top
// of it. The last call shows that the base passes, so the refusals before it come from their
// changed key.
TEST_F(WallFieldsRulesTest, ACreationCarriesTheWallsKeysInTheirForms) {
  // Returns whether the creation was accepted. Each call uses a wall id of its own, so no creation
  // meets a document left by an earlier call.
  const auto create = [this](const QString& id, const Map& extra) {
    Map wall{{"name", "South"},
             {"description", nullptr},
             {"imageUrl", nullptr},
             {"photoUrls", Array{}},
             {"mapImageUrl", nullptr},
             {"openingHours", Map{}},
             {"location", nullptr},
             {"country", "Slovensko"},
             {"creatorId", owner.uid},
             {"creatorName", "Eva"},
             {"createdAt", Timestamp{123}},
             {"routeCount", 0},
             {"hidden", false},
             {"visibleSince", Value::serverTimestamp()}};
    // `insert` replaces a key that is already there and adds one that is not: "name" overrides the
    // base value, while "likes" becomes an extra key.
    for (auto it = extra.begin(); it != extra.end(); ++it) wall.insert(it.key(), it.value());
    // Creations need a minute between their stamps. Moving 61 seconds before each call keeps that
    // limit out of the result, whatever the previous call did.
    tick(61);
    // The wall and its stamp go in one commit, because a creation without the stamp is refused.
    // The merge leaves other keys of the rate-limit document alone.
    return allowed(owner, {Write::set("walls/" + id, wall),
                           Write::setMerge("rateLimits/" + owner.uid, {{"wall", Value::serverTimestamp()}})});
  };
  // One character over the limit, so the bound itself is tested and not just a very large value.
  EXPECT_FALSE(create("a", {{"name", QString(kWallNameMaxLength + 1, QLatin1Char('n'))}}));
  // The list is a list, but its element is a number: the rules look at the elements as well as at
  // the container.
  EXPECT_FALSE(create("b", {{"photoUrls", Array{5}}}));
  EXPECT_FALSE(create("c", {{"likes", 100000}}));
  EXPECT_FALSE(create("d", {{"creatorName", QString(900 * 1024, QLatin1Char('x'))}}));
  // Coordinates are optional. The base wall leaves them out, and adding both within their ranges
  // is accepted.
  EXPECT_TRUE(create("e", {{"lat", 48.1}, {"lng", 17.1}}));
}

}  // namespace
}  // namespace dorv::walls
