/*
 * Pins down how a location becomes a route: Location::parse separates the query from the path and
 * drops the fragment, RouteTable::match picks a leaf for the path and gathers the decoded
 * parameters, and RouteState hands both kinds of parameters to a page. Tables of cases drive the
 * checks on matching, queries and errors, with the case name added to failure messages. The error
 * test relies on parsing and table building to throw RouterError at once, before anything is
 * matched.
 */
#include <gtest/gtest.h>

#include "platform/router/route_table.h"
#include "platform/router/router_error.h"
#include "tests/platform/router/router_fixture.h"

namespace dorv::platform::router {
namespace {

using test::testPage;

// Every entry has a page, so what is under test is the choice between overlapping patterns and not
// redirects.
std::vector<Route> matchingRoutes() {
  std::vector<Route> routes;
  routes.push_back(Route{.path = "/", .builder = testPage()});
  routes.push_back(Route{
      .path = "/comp-panel",
      .builder = testPage(),
      // The parameter is declared first: the literal must still win.
      .routes = {Route{.path = ":compId", .builder = testPage()}, Route{.path = "create", .builder = testPage()}}});
  routes.push_back(Route{.path = "/walls/:wallId",
                         .builder = testPage(),
                         .routes = {Route{.path = "route/:routeId", .builder = testPage()},
                                    Route{.path = "generator/new", .builder = testPage()},
                                    Route{.path = "generator/:templateId", .builder = testPage()}}});
  routes.push_back(Route{.path = "/walls/map", .builder = testPage()});
  // Both this pattern and the next fit /a/b/c. They first differ in the second segment, where the
  // next one has the literal b, so it wins although it is declared later and its third segment is
  // a parameter.
  routes.push_back(Route{.path = "/a/:x/c", .builder = testPage()});
  routes.push_back(Route{.path = "/a/b/:y", .builder = testPage()});
  return routes;
}

TEST(RouteMatching, PatternsParametersDecodingAndSlashes) {
  struct Case {
    const char* name;
    QString location;
    QString pattern;  // empty: no route matches
    QHash<QString, QString> parameters;
  };
  // Paths are split before they are decoded: a%2Fb is one segment and yields the parameter a/b,
  // while comp%2Dpanel decodes to the literal comp-panel. Slashes at the end are ignored, but an
  // empty segment in the middle, as in /walls//w1, matches nothing.
  const Case cases[] = {
      {"root", "/", "/", {}},
      {"literal", "/comp-panel", "/comp-panel", {}},
      {"parameter", "/comp-panel/abc", "/comp-panel/:compId", {{"compId", "abc"}}},
      {"literal beats an earlier parameter", "/comp-panel/create", "/comp-panel/create", {}},
      {"top-level literal beats parameter", "/walls/map", "/walls/map", {}},
      {"two parameters", "/walls/w1/route/r9", "/walls/:wallId/route/:routeId", {{"wallId", "w1"}, {"routeId", "r9"}}},
      {"nested literal beats nested parameter",
       "/walls/w1/generator/new",
       "/walls/:wallId/generator/new",
       {{"wallId", "w1"}}},
      {"nested parameter",
       "/walls/w1/generator/t2",
       "/walls/:wallId/generator/:templateId",
       {{"wallId", "w1"}, {"templateId", "t2"}}},
      {"first differing segment decides", "/a/b/c", "/a/b/:y", {{"y", "c"}}},
      {"percent-decoded parameter",
       "/walls/caf%C3%A9%20wall",
       "/walls/:wallId",
       {{"wallId", QString::fromUtf8("café wall")}}},
      {"encoded slash stays inside the parameter", "/walls/a%2Fb", "/walls/:wallId", {{"wallId", "a/b"}}},
      {"encoded literal still matches", "/comp%2Dpanel", "/comp-panel", {}},
      {"trailing slash", "/comp-panel/", "/comp-panel", {}},
      {"trailing slashes after parameter", "/walls/w1//", "/walls/:wallId", {{"wallId", "w1"}}},
      {"query is not part of the path", "/walls/w1?tag=x", "/walls/:wallId", {{"wallId", "w1"}}},
      {"fragment is dropped", "/walls/w1#top", "/walls/:wallId", {{"wallId", "w1"}}},
      {"case-sensitive literal", "/Comp-Panel", "", {}},
      {"empty inner segment", "/walls//w1", "", {}},
      {"too many segments", "/comp-panel/a/b", "", {}},
      {"unknown", "/nowhere", "", {}},
  };
  RouteTable table(matchingRoutes());
  for (const auto& c : cases) {
    const auto location = Location::parse(c.location);
    const auto match = table.match(location.path);
    if (c.pattern.isEmpty()) {
      EXPECT_FALSE(match.has_value()) << c.name;
      // There is no match to read from here, and the checks below would dereference an empty
      // optional.
      continue;
    }
    ASSERT_TRUE(match.has_value()) << c.name;
    // A nested route reports its whole pattern, joined with those of its parents, as in
    // /walls/:wallId/route/:routeId.
    EXPECT_EQ(table.node(match->leaf).pattern->text(), c.pattern) << c.name;
    EXPECT_EQ(match->parameters, c.parameters) << c.name;
  }
}

TEST(RouteMatching, QueryParametersAreDecodedInOrder) {
  struct Case {
    const char* name;
    QString location;
    QueryItems query;
  };
  // Items stay a list, in order and with repeats: a=1&a=2&flag gives three items, the last with an
  // empty value. Parts with nothing between two & signs add no item.
  const Case cases[] = {
      {"none", "/login", {}},
      {"encoded from", "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx", {{"from", "/walls/w1?tag=x"}}},
      {"plus is a space", "/glossary?category=a+b%20c", {{"category", "a b c"}}},
      {"repeated and valueless", "/x?a=1&a=2&flag", {{"a", "1"}, {"a", "2"}, {"flag", ""}}},
      {"empty parts skipped", "/x?&a=1&&", {{"a", "1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Location::parse(c.location).query, c.query) << c.name;

  // Building a location encodes the query as components, so it reads back the same.
  const auto built = buildLocation("/login", {{"from", "/walls/w1?tag=x"}});
  // Without the encoding, the ? and = of the inner location would stand bare in the outer query,
  // and an & in it would cut the value short.
  EXPECT_EQ(built, "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx");
  EXPECT_EQ(Location::parse(built).query.front().second, "/walls/w1?tag=x");
}

TEST(RouteMatching, UnusableTablesAndLocationsRaiseRouterErrors) {
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"relative location", [] { Location::parse("walls"); }, "not a path"},
      {"scheme-relative location", [] { Location::parse("//evil.example/x"); }, "not a path"},
      {"duplicate pattern",
       [] {
         // Parameter names do not tell patterns apart: /a/:x and /a/:y fit the same paths.
         RouteTable({Route{.path = "/a/:x", .builder = testPage()}, Route{.path = "/a/:y", .builder = testPage()}});
       },
       "Duplicate"},
      {"route without page or redirect", [] { RouteTable({Route{.path = "/a"}}); }, "neither"},
      {"absolute child path",
       [] {
         RouteTable(
             {Route{.path = "/a", .builder = testPage(), .routes = {Route{.path = "/b", .builder = testPage()}}}});
       },
       "relative"},
      {"parameter named twice", [] { RouteTable({Route{.path = "/a/:x/:x", .builder = testPage()}}); }, "twice"},
      {"unnamed parameter", [] { RouteTable({Route{.path = "/a/:", .builder = testPage()}}); }, "without a name"},
      {"empty branch", [] { RouteTable({Route::shell({ShellBranch{}})}); }, "no routes"},
  };
  for (const auto& c : cases) {
    try {
      c.act();
      // Reached only when act() returned normally; a RouterError jumps to the handler instead.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RouterError& error) {
      const QString text = QString::fromUtf8(error.what());
      EXPECT_TRUE(text.contains(QLatin1String(c.reasonPart))) << c.name << ": " << error.what();
      // Recovery recognises navigation errors by this word, case-sensitively.
      EXPECT_TRUE(text.contains(QLatin1String("Navigator"))) << c.name;
      EXPECT_TRUE(text.contains(QLatin1String("Router"))) << c.name;
    }
  }
}

TEST(RouteMatching, RouteStateReadsParameters) {
  RouteState state;
  state.matchedPattern = "/walls/:wallId";
  state.pathParameters = {{"wallId", "w1"}};
  state.queryItems = {{"tag", "x"}, {"tag", "y"}};
  EXPECT_EQ(state.pathParameter("wallId"), "w1");
  // A path parameter missing from the state throws, whereas a missing query parameter, checked
  // last, is an empty optional.
  EXPECT_THROW(state.pathParameter("routeId"), RouterError);
  // With a repeated key the first value wins; queryParameterAll keeps them all in order.
  EXPECT_EQ(state.queryParameter("tag"), QString("x"));
  EXPECT_EQ(state.queryParameterAll("tag"), QStringList({"x", "y"}));
  EXPECT_EQ(state.queryParameter("sector"), std::nullopt);
}

}  // namespace
}  // namespace dorv::platform::router
