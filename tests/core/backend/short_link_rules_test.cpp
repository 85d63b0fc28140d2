// The rules of `shortLinks/{slug}` among the program's registered rules: a slug's document names
// the route the slug is made of, is never pointed at another route, and has the fields the
// short-link service writes.
#include <gtest/gtest.h>

#include "core/backend/short_slug.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;

QString linkPath(const QString& routeId, const QString& wallId) {
  return QStringLiteral("shortLinks/") + ShortSlugUtils::forRoute(routeId, wallId);
}

Map link(const QString& wallId, const QString& routeId) {
  return {{"wallId", wallId}, {"routeId", routeId}, {"updatedAt", Value::serverTimestamp()}};
}

Map with(Map data, const QString& key, const Value& value) {
  data.insert(key, value);
  return data;
}

class ShortLinkRulesTest : public test::RulesFixture {
 protected:
  // The routes the links name.
  ShortLinkRulesTest() {
    seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "u4"}, {"hidden", false}}),
          Write::set("walls/w1/routes/r1", {{"name", "Crimpy"}, {"creatorId", "u4"}, {"hidden", false}}),
          Write::set("walls/w1/routes/r2", {{"name", "Slab"}, {"creatorId", "u4"}, {"hidden", false}}),
          Write::set("walls/w9", {{"name", "South"}, {"creatorId", "u4"}, {"hidden", false}}),
          Write::set("walls/w9/routes/r9", {{"name", "Roof"}, {"creatorId", "u4"}, {"hidden", false}})});
  }
};

TEST_F(ShortLinkRulesTest, ASlugNamesItsOwnRouteAndKeepsIt) {
  // Two routes whose slugs coincide: the first keeps the slug.
  const QString collided = linkPath("r2", "w1");
  seed({Write::set(collided, {{"wallId", "w9"}, {"routeId", "r9"}, {"updatedAt", Timestamp{1}}})});
  const QString mine = linkPath("r1", "w1");
  struct Case {
    const char* name;
    const platform::backend::Caller& caller;
    Write write;
    bool allowed;
  } cases[] = {
      {"the route's link", owner, Write::setMerge(mine, with(link("w1", "r1"), "routeName", "Crimpy")), true},
      {"the same link again, by another user", other, Write::setMerge(mine, with(link("w1", "r1"), "routeGrade", "6A")),
       true},
      {"signed out", signedOut, Write::setMerge(mine, link("w1", "r1")), false},
      {"another route at this slug", other, Write::setMerge(mine, link("w1", "r2")), false},
      {"the slug of another route", owner, Write::setMerge(collided, link("w1", "r2")), false},
      {"the route whose slug another route took", owner, Write::setMerge(collided, link("w9", "r9")), false},
      {"an unsafe wall id", owner, Write::setMerge(linkPath("r1", "w 1"), link("w 1", "r1")), false},
      {"the client's time", owner, Write::setMerge(mine, with(link("w1", "r1"), "updatedAt", Timestamp{5})), false},
      {"a name of 201 characters", owner, Write::setMerge(mine, with(link("w1", "r1"), "routeName", QString(201, 'n'))),
       false},
      {"a grade of 33 characters", owner, Write::setMerge(mine, with(link("w1", "r1"), "routeGrade", QString(33, 'g'))),
       false},
      {"a field of its own", owner, Write::setMerge(mine, with(link("w1", "r1"), "target", "https://x")), false},
      {"deleting it", owner, Write::remove(mine), false},
  };
  for (const Case& c : cases) {
    tick(1);
    EXPECT_EQ(allowed(c.caller, c.write), c.allowed) << c.name;
  }
  const auto stored = store().get(platform::backend::Caller::backendService(), collided);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data.value("routeId"), Value("r9")) << "the taken slug still names the first route";
  const auto shared = store().get(platform::backend::Caller::backendService(), mine);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->data.value("routeName"), Value("Crimpy"));
  EXPECT_EQ(shared->data.value("routeGrade"), Value("6A"));
  EXPECT_TRUE(readable(other, mine));
  EXPECT_FALSE(readable(signedOut, mine));
}

// A link is made only for a route its maker sees, under the route's own name: nobody points one at
// a hidden route of another or at a route that does not exist, or renames another's route.
TEST_F(ShortLinkRulesTest, ALinkNamesARouteItsMakerSeesByTheRoutesOwnName) {
  const platform::backend::Caller author = platform::backend::Caller::user("u4");
  seed({Write::set("walls/w1/routes/hr", {{"name", "Secret"}, {"creatorId", "u4"}, {"hidden", true}}),
        Write::set("walls/hw", {{"name", "Hidden"}, {"creatorId", "u4"}, {"hidden", true}}),
        Write::set("walls/hw/routes/r5", {{"name", "Inside"}, {"creatorId", "u4"}, {"hidden", false}})});
  struct Case {
    const char* name;
    const platform::backend::Caller& caller;
    QString wallId, routeId;
    Map extra;
    bool allowed;
  } cases[] = {
      {"a hidden route of another", other, "w1", "hr", {}, false},
      {"a route of another's hidden wall", other, "hw", "r5", {}, false},
      {"a route that does not exist", other, "w1", "nothing", {}, false},
      {"a wall that does not exist", other, "w0", "r1", {}, false},
      {"another name for the route", other, "w1", "r1", {{"routeName", "Renamed"}}, false},
      {"the route's own name", other, "w1", "r1", {{"routeName", "Crimpy"}}, true},
      {"a hidden route by its author", author, "w1", "hr", {{"routeName", "Secret"}}, true},
      {"a route of the hidden wall by its creator", author, "hw", "r5", {}, true},
      {"signed out", signedOut, "w1", "r1", {}, false},
  };
  for (const Case& c : cases) {
    Map data = link(c.wallId, c.routeId);
    for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it) data.insert(it.key(), it.value());
    tick(1);
    EXPECT_EQ(allowed(c.caller, Write::setMerge(linkPath(c.routeId, c.wallId), data)), c.allowed) << c.name;
  }
  const auto stored = store().get(platform::backend::Caller::backendService(), linkPath("r1", "w1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data.value("routeName"), Value("Crimpy"));
}

}  // namespace
}  // namespace dorv::core
