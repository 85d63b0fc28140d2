// The location builders against the application's own route table: every id, also one with a
// "/", a "%", a space or letters outside ASCII, comes back from the router as the same id, on the
// page the builder names.
#include <gtest/gtest.h>

#include <functional>

#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "platform/router/route_state.h"
#include "platform/router/route_table.h"

namespace dorv::core {
namespace {

using platform::router::Location;
using platform::router::RouteTable;

// What a match yields, copied out of the table: the pattern of the route reached, its decoded path
// parameters and the query items.
struct Matched {
  QString pattern;
  QHash<QString, QString> parameters;
  platform::router::QueryItems query;
};

// Only the path is given to the table; the query is split off first and returned beside the match.
// Nullopt means that no route fits.
std::optional<Matched> matchLocation(const RouteTable& table, const QString& location) {
  const Location parsed = Location::parse(location);
  const std::optional<platform::router::RouteMatch> match = table.match(parsed.path);
  if (!match) return std::nullopt;
  // A match names its leaf node, and the pattern text is looked up there. This lets a test tell
  // which route won and not merely that one did.
  return Matched{table.node(match->leaf).pattern->text(), match->parameters, parsed.query};
}

// Every builder is run with every id, so a new builder is covered for all the awkward characters
// by adding one row.
TEST(Locations, EveryIdRoundTripsThroughTheRouteTable) {
  const RouteTable table(appRoutes());
  // Each id breaks a different shortcut in escaping. "50%" ends in an incomplete escape, "%2F"
  // must be sent as "%252F" or it would return as "/", and "a?b#c&d=e" would otherwise start a
  // query or a fragment.
  const QString ids[] = {
      QStringLiteral("w1"),        QStringLiteral("a/b"),     QStringLiteral("50%"),
      QStringLiteral("%2F"),       QStringLiteral("my wall"), QString::fromUtf8("Jaskyňa Čierna"),
      QStringLiteral("a?b#c&d=e"),
  };
  // One row per builder. Those that need two ids are wrapped so that a single id can drive them.
  struct Builder {
    const char* name;
    // wallLocation and addRouteLocation can also take a second argument, so they are wrapped in
    // lambdas; the builders that take just one id are passed by name.
    std::function<QString(const QString&)> build;
    QString pattern;
    // The "route" row lists only wallId, because its route id gets the suffix "-r" and would not
    // equal the id under test. That second parameter is checked after the loops.
    QStringList parameters;  // each receives the id
  };
  const Builder builders[] = {
      {"wall", [](const QString& id) { return wallLocation(id); }, "/walls/:wallId", {"wallId"}},
      {"wall info", wallInfoLocation, "/walls/:wallId/info", {"wallId"}},
      {"wall climbers", wallClimbersLocation, "/walls/:wallId/climbers", {"wallId"}},
      {"wall edit", wallEditLocation, "/walls/:wallId/edit", {"wallId"}},
      {"wall leaderboard", wallLeaderboardLocation, "/walls/:wallId/leaderboard", {"wallId"}},
      {"wall generator", wallGeneratorLocation, "/walls/:wallId/generator", {"wallId"}},
      {"add route", [](const QString& id) { return addRouteLocation(id); }, "/walls/:wallId/add-route", {"wallId"}},
      {"route",
       [](const QString& id) {
         return routeLocation({id, id + QStringLiteral("-r")});
       },
       "/walls/:wallId/route/:routeId",
       {"wallId"}},
      {"route edit",
       [](const QString& id) {
         return routeEditLocation({id, id});
       },
       "/walls/:wallId/route/:routeId/edit",
       {"wallId", "routeId"}},
      {"route sends",
       [](const QString& id) {
         return routeSendsLocation({id, id});
       },
       "/walls/:wallId/route/:routeId/sends",
       {"wallId", "routeId"}},
      {"user", userLocation, "/users/:userId", {"userId"}},
      {"template",
       [](const QString& id) { return templateLocation(id, id); },
       "/walls/:wallId/generator/:templateId",
       {"wallId", "templateId"}},
      {"template edit",
       [](const QString& id) { return templateEditLocation(id, id); },
       "/walls/:wallId/generator/:templateId/edit",
       {"wallId", "templateId"}},
      {"new template", newTemplateLocation, "/walls/:wallId/generator/new", {"wallId"}},
      {"competition gate", compGateLocation, "/competitions/:compId/gate", {"compId"}},
      {"competition live", compLiveLocation, "/competitions/:compId/live", {"compId"}},
      {"competition watch", compWatchLocation, "/competitions/:compId/watch", {"compId"}},
      {"competition console", compConsoleLocation, "/comp-panel/:compId", {"compId"}},
      {"meetup", meetupLocation, "/meetups/:inviteId", {"inviteId"}},
      {"meetup edit", meetupEditLocation, "/meetups/:inviteId/edit", {"inviteId"}},
  };
  for (const Builder& builder : builders) {
    for (const QString& id : ids) {
      const QString location = builder.build(id);
      // The three values are passed in a single arg() call, which replaces the markers in one
      // pass. Chained calls would scan text already inserted, and the id "%2F" holds a "%2" that
      // would be taken for a marker.
      SCOPED_TRACE(QStringLiteral("%1 of \"%2\": %3").arg(QLatin1String(builder.name), id, location).toStdString());
      const std::optional<Matched> matched = matchLocation(table, location);
      // Stops here without a match, since the lines below dereference it.
      ASSERT_TRUE(matched.has_value());
      // An id that leaks into the path's structure shows up here or as no match: "a/b" left
      // unescaped would make "/walls/a/b", which is not "/walls/:wallId".
      EXPECT_EQ(matched->pattern, builder.pattern);
      for (const QString& name : builder.parameters)
        EXPECT_EQ(matched->parameters.value(name), id) << name.toStdString();
      // These locations carry no query, so an item here would mean that a "?" from the id was left
      // unescaped.
      EXPECT_TRUE(matched->query.isEmpty());
    }
  }
  // The route's own id is its second parameter, not a copy of the wall's.
  const std::optional<Matched> route =
      matchLocation(table, routeLocation({QStringLiteral("w/1"), QStringLiteral("r 1")}));
  // The two ids differ in both text and awkward character, so exchanged parameters would fail as
  // well as copied ones.
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->parameters.value("wallId"), "w/1");
  EXPECT_EQ(route->parameters.value("routeId"), "r 1");
}

// Covers the optional arguments: left out, they must add no query at all, not even an empty item;
// given, they must come back as exactly one item.
TEST(Locations, QueryValuesRoundTrip) {
  const RouteTable table(appRoutes());
  struct Case {
    const char* name;
    QString location;
    QString pattern;
    // Compared as a whole map, so an unexpected extra parameter fails the case as a wrong value
    // does.
    QHash<QString, QString> parameters;
    platform::router::QueryItems query;
  };
  // Holds the characters that have a meaning in a query. "&" and "=" would split the item, "#"
  // would end the query, and "+" must come back as a plus, not as a space.
  const QString odd = QString::fromUtf8("a/b %&=+#? č");
  // The fixed paths also pin down precedence: "/walls/map" has to reach its own route and not
  // "/walls/:wallId" with the wall id "map". The same holds for "/meetups/new" and
  // "/comp-panel/create".
  const Case cases[] = {
      {"wall without a tag", wallLocation("w1"), "/walls/:wallId", {{"wallId", "w1"}}, {}},
      {"wall with a tag", wallLocation("w 1", odd), "/walls/:wallId", {{"wallId", "w 1"}}, {{"tag", odd}}},
      {"add route in a sector",
       addRouteLocation("w1", odd),
       "/walls/:wallId/add-route",
       {{"wallId", "w1"}},
       {{"sector", odd}}},
      {"map of every wall", wallsMapLocation(), "/walls/map", {}, {}},
      {"map focused on a wall", wallsMapLocation(odd), "/walls/map", {}, {{"wall", odd}}},
      {"organizer's panel", compPanelLocation(), "/comp-panel", {}, {}},
      {"new competition", createCompLocation(), "/comp-panel/create", {}, {}},
      {"competition draft", createCompLocation(odd), "/comp-panel/create", {}, {{"id", odd}}},
      {"meetups", meetupsLocation(), "/meetups", {}, {}},
      {"new meetup", newMeetupLocation(), "/meetups/new", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Matched> matched = matchLocation(table, c.location);
    ASSERT_TRUE(matched.has_value());
    EXPECT_EQ(matched->pattern, c.pattern);
    EXPECT_EQ(matched->parameters, c.parameters);
    EXPECT_EQ(matched->query, c.query);
  }
}

// The round trips would still pass if a builder escaped too much, since decoding undoes it.
// Comparing literal text catches that: letters, digits, "_" and "-" must appear unchanged.
TEST(Locations, PlainIdsReadAsBefore) {
  // Ids of the documents the program makes need no escaping: their locations are the plain ones.
  EXPECT_EQ(wallLocation("w1"), "/walls/w1");
  EXPECT_EQ(wallLocation("w1", QStringLiteral("crimp")), "/walls/w1?tag=crimp");
  EXPECT_EQ(addRouteLocation("w1", QStringLiteral("s_2")), "/walls/w1/add-route?sector=s_2");
  EXPECT_EQ(wallsMapLocation(QStringLiteral("w-1")), "/walls/map?wall=w-1");
  // The braces hold the wall's id first and the route's second, the order in which they appear in
  // the path.
  EXPECT_EQ(routeLocation({"w1", "r1"}), "/walls/w1/route/r1");
  EXPECT_EQ(routeEditLocation({"w1", "r1"}), "/walls/w1/route/r1/edit");
  EXPECT_EQ(routeSendsLocation({"w1", "r1"}), "/walls/w1/route/r1/sends");
  EXPECT_EQ(userLocation("u1"), "/users/u1");
  EXPECT_EQ(templateLocation("w1", "t1"), "/walls/w1/generator/t1");
  EXPECT_EQ(templateEditLocation("w1", "t1"), "/walls/w1/generator/t1/edit");
  EXPECT_EQ(newTemplateLocation("w1"), "/walls/w1/generator/new");
  EXPECT_EQ(compGateLocation("c1"), "/competitions/c1/gate");
  EXPECT_EQ(compLiveLocation("c1"), "/competitions/c1/live");
  EXPECT_EQ(compWatchLocation("c1"), "/competitions/c1/watch");
  EXPECT_EQ(compConsoleLocation("c1"), "/comp-panel/c1");
  // A draft is named in the query of the fixed "create" page, while the console above has the
  // competition's id as a path segment.
  EXPECT_EQ(createCompLocation(QStringLiteral("d1")), "/comp-panel/create?id=d1");
  EXPECT_EQ(meetupLocation("i1"), "/meetups/i1");
  EXPECT_EQ(meetupEditLocation("i1"), "/meetups/i1/edit");
}

}  // namespace
}  // namespace dorv::core
