// What the program's rules let a caller write to walls, routes and comments it may not read: a
// hidden wall and a hidden route are changed only by those who see them, routes and comments need
// a parent that exists and that the caller sees, while the community edits of visible ones stay
// open to every signed-in climber.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::routes {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

class HiddenTargetsRulesTest : public test::RulesFixture {
 protected:
  HiddenTargetsRulesTest() {
    const auto wall = [this](bool hidden) {
      Map w{{"name", "North"},  {"creatorId", owner.uid}, {"routeCount", 1},
            {"hidden", hidden}, {"photoUrls", Array{}},   {"createdAt", now()}};
      if (!hidden) w.insert("visibleSince", now());
      return w;
    };
    const auto route = [this](bool hidden) {
      Map r{{"name", "Crimp"},    {"grade", "?"},     {"creatorId", owner.uid}, {"hidden", hidden},
            {"mapX", nullptr},    {"mapY", nullptr},  {"syncRevision", 1},      {"coAuthorIds", Array{coAuthor.uid}},
            {"createdAt", now()}, {"points", Array{}}};
      if (!hidden) r.insert("visibleSince", now());
      return r;
    };
    seed({Write::set("walls/open", wall(false)), Write::set("walls/closed", wall(true)),
          Write::set("walls/open/routes/shown", route(false)), Write::set("walls/open/routes/secret", route(true)),
          Write::set("walls/closed/routes/inside", route(false))});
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
  // A comment with its stamp, the stamps spaced past their interval.
  bool post(const Caller& caller, const QString& routePath) {
    tick(6);
    return allowed(caller, {Write::set(routePath + "/comments/c" + QString::number(++posted_), comment(caller.uid)),
                            Write::setMerge("rateLimits/" + (caller.signedIn() ? caller.uid : QStringLiteral("u1")),
                                            {{"comment", Value::serverTimestamp()}})});
  }
  bool createRoute(const Caller& caller, const QString& wallId) {
    tick(11);
    const QString uid = caller.signedIn() ? caller.uid : QStringLiteral("u1");
    Map r{{"wallId", wallId},     {"name", "New"},
          {"grade", "6A"},        {"points", Array{}},
          {"imageUrls", Array{}}, {"creatorId", uid},
          {"creatorName", "Eva"}, {"createdAt", Value::serverTimestamp()},
          {"hidden", false},      {"visibleSince", Value::serverTimestamp()},
          {"syncRevision", 1},    {"updatedAt", Value::serverTimestamp()},
          {"updatedBy", uid}};
    return allowed(caller, {Write::set("walls/" + wallId + "/routes/n" + QString::number(++created_), r),
                            Write::setMerge("rateLimits/" + uid, {{"route", Value::serverTimestamp()}})});
  }
  // The narrow community writes of a route: a map position while it has none, a grade while "?".
  static Write mapPosition(const QString& routePath) {
    return Write::update(routePath, {{"mapX", 0.5}, {"mapY", 0.25}});
  }
  Write grade(const QString& routePath) const {
    return Write::update(routePath, {{"grade", "6B"}, {"gradeSetAt", Value::serverTimestamp()}});
  }

  const Caller coAuthor = Caller::user("u3");
  int posted_ = 0;
  int created_ = 0;
};

TEST_F(HiddenTargetsRulesTest, AHiddenWallIsWrittenOnlyByThoseWhoSeeIt) {
  const Caller& admin = administrator();
  struct Case {
    const char* name;
    Write write;
  };
  const Case writes[] = {
      {"rename", Write::update("walls/closed", {{"name", "Mine now"}})},
      {"add a photo", Write::update("walls/closed", {{"photoUrls", Array{"https://example.org/p.jpg"}}})},
      {"set a place link", Write::update("walls/closed", {{"placeId", "abc"}})},
  };
  for (const Case& c : writes) {
    EXPECT_FALSE(allowed(other, c.write)) << c.name;
    EXPECT_FALSE(allowed(coAuthor, c.write)) << c.name << " (an author of a route on it)";
    EXPECT_FALSE(allowed(signedOut, c.write)) << c.name;
  }
  EXPECT_FALSE(allowed(other, Write::remove("walls/closed")));
  EXPECT_EQ(store().get(Caller::backendService(), "walls/closed")->data.value("name"), Value("North"));

  // The same community edit of the visible wall, and of the hidden one by its creator and an administrator.
  EXPECT_TRUE(allowed(other, Write::update("walls/open", {{"name", "North face"}})));
  EXPECT_TRUE(allowed(owner, Write::update("walls/closed", {{"name", "North face"}})));
  EXPECT_TRUE(allowed(admin, Write::update("walls/closed", {{"description", "Steep"}})));
}

TEST_F(HiddenTargetsRulesTest, AHiddenRouteOrAnyRouteOfAHiddenWallIsWrittenOnlyByThoseWhoSeeIt) {
  struct Case {
    const char* name;
    QString path;
    bool othersMay;  // for a climber who is neither author nor the wall's creator
  } targets[] = {
      {"a visible route", "walls/open/routes/shown", true},
      {"a hidden route", "walls/open/routes/secret", false},
      {"a visible route of a hidden wall", "walls/closed/routes/inside", false},
  };
  for (const Case& c : targets) {
    EXPECT_EQ(allowed(other, mapPosition(c.path)), c.othersMay) << c.name << ": map position";
    EXPECT_EQ(allowed(other, grade(c.path)), c.othersMay) << c.name << ": grade";
    EXPECT_EQ(post(other, c.path), c.othersMay) << c.name << ": comment";
    EXPECT_FALSE(allowed(signedOut, Write::update(c.path, {{"mapX", 0.1}, {"mapY", 0.1}}))) << c.name;
    EXPECT_FALSE(post(signedOut, c.path)) << c.name;
  }

  // The co-author of the hidden route still edits it; on the hidden wall only its creator adds routes.
  EXPECT_TRUE(allowed(coAuthor, Write::update("walls/open/routes/secret", {{"name", "Crimp line"}})));
  EXPECT_TRUE(post(coAuthor, "walls/open/routes/secret"));
  EXPECT_FALSE(createRoute(other, "closed"));
  EXPECT_FALSE(createRoute(coAuthor, "closed"));
  EXPECT_FALSE(createRoute(signedOut, "closed"));
  EXPECT_TRUE(createRoute(other, "open"));
  EXPECT_TRUE(createRoute(owner, "closed"));
}

// New files go only below a wall and a route the uploader may read.
TEST_F(HiddenTargetsRulesTest, FilesAreAddedOnlyBelowWallsAndRoutesTheUploaderSees) {
  using platform::backend::files::StorageOp;
  const Caller& admin = administrator();
  struct Case {
    const char* name;
    QString path;
    bool othersMay;
  } cases[] = {
      {"a photo of a visible wall", "walls/open/gallery/u_1_0.jpg", true},
      {"a photo of a hidden wall", "walls/closed/gallery/u_1_0.jpg", false},
      {"a photo of a visible route", "walls/open/routes/shown/photo_1_0.jpg", true},
      {"a photo of a hidden route", "walls/open/routes/secret/photo_1_0.jpg", false},
      {"a photo of a route of the hidden wall", "walls/closed/routes/inside/photo_1_0.jpg", false},
      {"a route being created on a visible wall", "walls/open/routes/fresh/photo_0.jpg", true},
      {"a wall being created", "walls/fresh/cover.jpg", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayStore(other, StorageOp::Upload, c.path), c.othersMay) << c.name;
    EXPECT_FALSE(mayStore(signedOut, StorageOp::Upload, c.path)) << c.name;
    EXPECT_TRUE(mayStore(owner, StorageOp::Upload, c.path)) << c.name << ", by the creator";
    EXPECT_TRUE(mayStore(admin, StorageOp::Upload, c.path)) << c.name << ", by an administrator";
  }
  EXPECT_TRUE(mayStore(coAuthor, StorageOp::Upload, "walls/open/routes/secret/photo_2_0.jpg"))
      << "an author of the route";
}

// What hangs below a hidden wall is read only by those who may read the wall, whatever the route's
// own flag says: the route, its comments, its photos and the climbers' statistics of it.
TEST_F(HiddenTargetsRulesTest, RoutesCommentsPhotosAndStatisticsBelowAHiddenWallAreReadOnlyByItsReaders) {
  using platform::backend::files::StorageOp;
  const Caller climber = Caller::user("u4");
  const auto stats = [](const QString& uid, const QString& wall, const QString& route) {
    return Write::set("userRouteStats/" + uid + "_" + route,
                      {{"uid", uid}, {"wallId", wall}, {"routeId", route}, {"attempts", 2}, {"sent", true}});
  };
  seed({Write::set("walls/closed/routes/inside/comments/c1", comment(owner.uid)),
        Write::set("walls/open/routes/shown/comments/c1", comment(owner.uid)), stats(climber.uid, "closed", "inside"),
        stats(climber.uid, "open", "secret"), stats(climber.uid, "open", "shown")});
  struct Case {
    const char* name;
    QString path;
    bool othersMay;
  } cases[] = {
      {"a visible route of a visible wall", "walls/open/routes/shown", true},
      {"its comment", "walls/open/routes/shown/comments/c1", true},
      {"a visible route of a hidden wall", "walls/closed/routes/inside", false},
      {"its comment", "walls/closed/routes/inside/comments/c1", false},
      {"a missing route of a hidden wall", "walls/closed/routes/none", false},
      {"a hidden route", "walls/open/routes/secret", false},
      {"statistics of a visible route", "userRouteStats/u4_shown", true},
      {"statistics of a route of a hidden wall", "userRouteStats/u4_inside", false},
      {"statistics of a hidden route", "userRouteStats/u4_secret", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readable(other, c.path), c.othersMay) << c.name;
    EXPECT_TRUE(readable(owner, c.path)) << c.name << ", by the wall's creator";
    EXPECT_TRUE(readable(administrator(), c.path)) << c.name << ", by an administrator";
  }
  EXPECT_TRUE(readable(climber, "userRouteStats/u4_inside")) << "one's own record";
  // A list shows only the records of routes the caller may read.
  const auto records = docdb::Query::collection("userRouteStats");
  EXPECT_EQ(visible(other, records), 1);
  EXPECT_EQ(visible(owner, records), 3);
  EXPECT_EQ(visible(climber, records), 3);
  EXPECT_EQ(visible(other, docdb::Query::collectionGroup("comments")), 1);
  // The photos follow their route: the file's read is the document's.
  EXPECT_FALSE(mayReadFile(other, StorageOp::Read, "walls/closed/routes/inside/photo_1_0.jpg"));
  EXPECT_TRUE(mayReadFile(owner, StorageOp::Read, "walls/closed/routes/inside/photo_1_0.jpg"));
  EXPECT_TRUE(mayReadFile(other, StorageOp::Read, "walls/open/routes/shown/photo_1_0.jpg"));
}

TEST_F(HiddenTargetsRulesTest, ACommentNeedsAnExistingRoute) {
  EXPECT_FALSE(post(other, "walls/open/routes/missing"));
  EXPECT_FALSE(post(owner, "walls/missing/routes/shown"));
  EXPECT_FALSE(post(owner, "walls/open/routes/missing"));
  // Nor one whose route the same batch deletes.
  tick(6);
  EXPECT_FALSE(allowed(owner, {Write::remove("walls/open/routes/shown"),
                               Write::set("walls/open/routes/shown/comments/late", comment(owner.uid)),
                               Write::setMerge("rateLimits/u1", {{"comment", Value::serverTimestamp()}})}));
  EXPECT_TRUE(post(other, "walls/open/routes/shown"));
}

}  // namespace
}  // namespace dorv::routes
