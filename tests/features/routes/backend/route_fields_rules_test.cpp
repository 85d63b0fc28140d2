// The forms of the routes feature's documents as the program's rules hold them: a route's creation
// and its community and authors' edits, comments with exactly their fields, and statistics records
// that name an existing route of their wall with attempts in 0..9999.
#include <gtest/gtest.h>

#include "core/constants/grade_scales.h"
#include "features/routes/backend/route_fields.h"
#include "tests/support/rules_fixture.h"

namespace dorv::routes {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// The first map is taken by value, so the caller's copy stays as it was. Keys of b replace those
// of a whole: with(creation("u1"), {{"points", holds(12)}}) swaps the entire array and keeps the
// other keys. It can add or replace a key but not take one away.
Map with(Map a, const Map& b) {
  for (auto it = b.cbegin(); it != b.cend(); ++it) a.insert(it.key(), it.value());
  return a;
}

// GoogleTest builds a new fixture for each test, so the constructor seeds r1 afresh and the
// counter starts at 0. A test may therefore grade or delete r1 without disturbing the next one.
class RouteFieldsRulesTest : public test::RulesFixture {
 protected:
  RouteFieldsRulesTest() {
    // Both walls exist but only w1 holds r1, so a record naming w2 is refused for the missing
    // route and not for a missing wall. The grade "?" and the null map position leave r1 open to
    // community edits.
    seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "u4"}, {"routeCount", 0}, {"hidden", false}}),
          Write::set("walls/w2", {{"name", "South"}, {"creatorId", "u4"}, {"routeCount", 0}, {"hidden", false}}),
          Write::set("walls/w1/routes/r1", {{"name", "Crimp"},
                                            {"grade", "?"},
                                            {"creatorId", owner.uid},
                                            {"coAuthorIds", Array{coAuthor.uid}},
                                            {"hidden", false},
                                            {"visibleSince", now()},
                                            {"mapX", nullptr},
                                            {"mapY", nullptr},
                                            {"syncRevision", 1}})});
  }
  // A complete, acceptable creation that the cases spoil one aspect at a time. The creator fills
  // both creatorId and updatedBy, so the two agree.
  static Map creation(const QString& creator) {
    return {{"wallId", "w1"},
            {"name", "Crimp"},
            {"grade", "6A"},
            {"description", nullptr},
            {"points", Array{}},
            {"imageUrls", Array{}},
            {"mapX", nullptr},
            {"mapY", nullptr},
            {"tags", Array{}},
            {"creatorId", creator},
            {"creatorName", "Eva"},
            {"createdAt", Value::serverTimestamp()},
            {"hidden", false},
            {"visibleSince", Value::serverTimestamp()},
            {"syncRevision", 1},
            {"updatedAt", Value::serverTimestamp()},
            {"updatedAtClientMs", 1'700'000'000'000LL},
            {"updatedBy", creator},
            {"lastConflictFields", Array{}},
            {"lastConflictCount", 0}};
  }
  // The route and its rate stamp go in one batch, after the clock has moved on, so that a refusal
  // comes from the data and not from creations following too closely. The caller is the owner, u1,
  // which is why the cases pass creation("u1").
  bool create(const QString& id, const Map& data) {
    tick(11);
    return allowed(owner, {Write::set("walls/w1/routes/" + id, data),
                           Write::setMerge("rateLimits/" + owner.uid, {{"route", Value::serverTimestamp()}})});
  }
  static Map comment(const QString& uid) {
    return {{"uid", uid},
            {"userName", "Eva"},
            {"userPhotoUrl", nullptr},
            {"text", "Nice"},
            {"sent", false},
            {"attempts", 0},
            {"createdAt", Value::serverTimestamp()}};
  }
  // The number rises before use and also after a refusal, giving c1, c2 and so on. Each post is
  // thus a creation and never an overwrite of an earlier comment.
  bool post(const Caller& caller, const Map& data) {
    tick(6);
    return allowed(caller, {Write::set("walls/w1/routes/r1/comments/c" + QString::number(++posted_), data),
                            Write::setMerge("rateLimits/" + caller.uid, {{"comment", Value::serverTimestamp()}})});
  }
  // The n holds are identical and lie on the same spot, so only their count can decide a case; 0
  // gives an empty array.
  static Array holds(int n) {
    Array points;
    for (int i = 0; i < n; ++i)
      points.append(Map{{"x", 0.5}, {"y", 0.5}, {"type", "movement"}, {"size", "medium"}, {"photoIndex", 0}});
    return points;
  }

  // Default member initializers run before the constructor's body, which already reads this uid
  // for the coAuthorIds of r1.
  const Caller coAuthor = Caller::user("u3");
  int posted_ = 0;
};

TEST_F(RouteFieldsRulesTest, TheGradesAreThoseOfTheApplicationsScales) {
  for (const QString& g : core::GradeScales::withUnknown(core::GradeScales::fontGrades()))
    EXPECT_TRUE(isRouteGrade(g)) << g.toStdString();
  for (const QString& g : core::GradeScales::vGrades()) EXPECT_TRUE(isRouteGrade(g)) << g.toStdString();
  // "6a" and "6A " differ from a real grade only in case or a trailing space: the match is exact,
  // with no trimming or folding.
  for (const char* g : {"", "6a", "10A", "<b>7A</b>", "V18", "6A "}) EXPECT_FALSE(isRouteGrade(g)) << g;
}

TEST_F(RouteFieldsRulesTest, ACreationCarriesTheRoutesKeysInTheirForms) {
  // 900 * 1024 is 921,600 characters, one byte each in UTF-8.
  const QString big(900 * 1024, QLatin1Char('x'));
  struct Case {
    const char* name;
    Map data;
    bool allowed;
  } cases[] = {
      {"the editor's route with holds", with(creation("u1"), {{"points", holds(kRouteMaxHolds)}}), true},
      {"5,000 holds", with(creation("u1"), {{"points", holds(5000)}}), false},
      {"a hold without its place", with(creation("u1"), {{"points", Array{Map{{"type", "top"}}}}}), false},
      {"a grade off the scales", with(creation("u1"), {{"grade", "<b>hard</b>"}}), false},
      {"a name of 900 KiB", with(creation("u1"), {{"name", big}}), false},
      {"an extra key", with(creation("u1"), {{"likes", 100000}}), false},
      {"a local file as photo", with(creation("u1"), {{"imageUrls", Array{"file:///etc/passwd"}}}), false},
      {"another wall's id", with(creation("u1"), {{"wallId", "w2"}}), false},
      {"a map position off the map", with(creation("u1"), {{"mapX", 4.0}, {"mapY", 0.5}}), false},
  };
  // Ids run from c1 to c9, a new one for each case, since an accepted route stays in the store and
  // would turn the next write into an edit.
  int n = 0;
  for (const Case& c : cases) EXPECT_EQ(create(QStringLiteral("c%1").arg(++n), c.data), c.allowed) << c.name;
}

TEST_F(RouteFieldsRulesTest, CommunityAndAuthorsEditsTakeTheRoutesForms) {
  // The refusals come first because an accepted write persists. Once r1 has a grade or a position,
  // a bad value could be refused for that reason instead of its form.
  const QString path = "walls/w1/routes/r1";
  const QString big(900 * 1024, QLatin1Char('x'));
  // Any climber's grade of an ungraded route: a grade of the scales only.
  EXPECT_FALSE(allowed(other, Write::update(path, {{"grade", big}, {"gradeSetAt", Value::serverTimestamp()}})));
  EXPECT_FALSE(allowed(other, Write::update(path, {{"grade", "<script>"}, {"gradeSetAt", Value::serverTimestamp()}})));
  // Only mapX is out of range; 0.5 is a good mapY, and r1 still has no position.
  EXPECT_FALSE(allowed(other, Write::update(path, {{"mapX", -3.0}, {"mapY", 0.5}})));
  // The same grade is accepted from a signed-in climber below, so the missing sign-in alone
  // decides here.
  EXPECT_FALSE(allowed(signedOut, Write::update(path, {{"grade", "6B"}, {"gradeSetAt", Value::serverTimestamp()}})));
  // A co-author's edit, in its forms and out of them.
  EXPECT_FALSE(allowed(coAuthor, Write::update(path, {{"points", holds(5000)}})));
  // An edit may change the name but not remove the key.
  EXPECT_FALSE(allowed(coAuthor, Write::update(path, {{"name", Value::deleteField()}})));
  EXPECT_FALSE(allowed(coAuthor, Write::update(path, {{"description", 7}})));
  // The same keys as in the refusals above, now in good form, which shows that the co-author's
  // right to edit was not what failed there.
  EXPECT_TRUE(allowed(coAuthor, Write::update(path, {{"name", "Crimp line"}, {"points", holds(12)}})));
  EXPECT_TRUE(allowed(other, Write::update(path, {{"grade", "6B"}, {"gradeSetAt", Value::serverTimestamp()}})));
  EXPECT_TRUE(allowed(other, Write::update(path, {{"mapX", 0.3}, {"mapY", 0.6}})));
}

TEST_F(RouteFieldsRulesTest, ACommentHoldsExactlyItsFields) {
  const QString big(900 * 1024, QLatin1Char('x'));
  struct Case {
    const char* name;
    Map data;
    bool allowed;
  } cases[] = {
      {"the comment", comment("u2"), true},
      {"an extra field of 900 KiB", with(comment("u2"), {{"padding", big}}), false},
      {"a hundred thousand likes", with(comment("u2"), {{"likes", 100000}}), false},
      {"without its attempts",
       [] {
         // Built by a lambda called on the spot, because with() cannot drop a key.
         Map m = comment("u2");
         m.remove("attempts");
         return m;
       }(),
       false},
      {"attempts below zero", with(comment("u2"), {{"attempts", -1}}), false},
      {"sent as text", with(comment("u2"), {{"sent", "yes"}}), false},
      {"a name of 900 KiB", with(comment("u2"), {{"userName", big}}), false},
      {"a local file as picture", with(comment("u2"), {{"userPhotoUrl", "file:///etc/passwd"}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(post(other, c.data), c.allowed) << c.name;
}

TEST_F(RouteFieldsRulesTest, AStatisticsRecordNamesAnExistingRouteOfItsWallWithAttemptsInBounds) {
  // The hidden route belongs to u1, so u2 may not keep a record of it while its creator may.
  seed({Write::set("walls/w1/routes/secret", {{"name", "S"}, {"creatorId", owner.uid}, {"hidden", true}})});
  const Map record{{"uid", "u2"}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 3}};
  struct Case {
    const char* name;
    // The document id joins uid and routeId, as in u2_r1; an id of u2_r9 over a record naming r1
    // is refused.
    QString id;
    Map data;
    bool allowed;
  } cases[] = {
      {"the climber's record", "u2_r1", record, true},
      {"attempts -5", "u2_r1", with(record, {{"attempts", -5}}), false},
      {"a million attempts", "u2_r1", with(record, {{"attempts", 1'000'000}}), false},
      {"9999 attempts", "u2_r1", with(record, {{"attempts", 9999}}), true},
      {"a send with its fields", "u2_r1",
       with(record, {{"sent", true},
                     {"sentAt", Value::serverTimestamp()},
                     {"difficultyOpinion", "ok"},
                     {"userGrade", nullptr},
                     {"routeName", "Crimp"},
                     {"originalGrade", "?"},
                     {"userName", "Bo"},
                     {"userPhotoUrl", nullptr}}),
       true},
      {"an opinion off the list", "u2_r1", with(record, {{"difficultyOpinion", "trivial"}}), false},
      {"a route that does not exist", "u2_zz", with(record, {{"routeId", "zz"}, {"sent", true}}), false},
      {"the route under another wall", "u2_r1", with(record, {{"wallId", "w2"}}), false},
      {"a wall that does not exist", "u2_r1", with(record, {{"wallId", "nowhere"}}), false},
      {"an id of another route", "u2_r9", record, false},
      {"a hidden route of another", "u2_secret", with(record, {{"routeId", "secret"}}), false},
      {"an imported marker", "u2_r1", with(record, {{"source", "logbook"}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowed(other, Write::setMerge("userRouteStats/" + c.id, c.data)), c.allowed) << c.name;
    // Removing the record lets each case start without one. Otherwise the merge would mix in
    // fields left by an accepted case, as most cases share the id u2_r1.
    seed({Write::remove("userRouteStats/" + c.id)});
  }
  // The server's increment stays within the bound too.
  ASSERT_TRUE(allowed(other, Write::set("userRouteStats/u2_r1", with(record, {{"attempts", 9998}}))));
  // The rules judge the sum and not the operand: 9998 + 1 = 9999 passes, while the same increment
  // again would give 10000 and is refused.
  EXPECT_TRUE(allowed(other, Write::update("userRouteStats/u2_r1", {{"attempts", Value::increment(qint64(1))}})));
  EXPECT_FALSE(allowed(other, Write::update("userRouteStats/u2_r1", {{"attempts", Value::increment(qint64(1))}})));
  EXPECT_FALSE(allowed(signedOut, Write::set("userRouteStats/u2_r1", record)));
  // The owner of the route is still not the climber named in the record, so u1 cannot write it for
  // u2.
  EXPECT_FALSE(allowed(owner, Write::set("userRouteStats/u2_r1", record)));
  // Its own record of the hidden route, for its creator; deleting one's own record needs no route.
  EXPECT_TRUE(
      allowed(owner, Write::set("userRouteStats/u1_secret", with(record, {{"uid", "u1"}, {"routeId", "secret"}}))));
  // The record of u2 outlives its route here. Updating it checks the route again and fails, even
  // though the change touches only sent.
  seed({Write::remove("walls/w1/routes/r1")});
  EXPECT_FALSE(allowed(other, Write::update("userRouteStats/u2_r1", {{"sent", true}})));
  EXPECT_TRUE(allowed(other, Write::remove("userRouteStats/u2_r1")));
}

}  // namespace
}  // namespace dorv::routes
