// The three-way merge of route edits: one side's changes, equal changes, conflicts with each
// tie-break, lists merged as a union, the creator taken whole, sector and co-authors local-wins.
#include <gtest/gtest.h>

#include "features/routes/domain/route_merge.h"

namespace dorv::routes {
namespace {

using platform::docdb::Array;

// A fixed instant, so nothing in these tests depends on the clock. It is the time argument of
// fromMap and, in the rules test, the date that one side clears.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The common ancestor of every merge here. Each call builds an equal route afresh, so a test can
// derive its two sides from its own copy while merge() builds another as the base. A field that
// copyWith does not name therefore equals the base on that side and counts as unchanged.
ClimbingRoute baseRoute() {
  return ClimbingRoute::fromMap("r1",
                                {{"wallId", "w1"},
                                 {"name", "Base"},
                                 {"grade", "6A"},
                                 {"tags", Array{"crimp"}},
                                 {"imageUrls", Array{"a.jpg"}},
                                 {"creatorId", "setter"},
                                 {"creatorName", "Setter"},
                                 {"sectorId", "s1"},
                                 {"sectorName", "Left"},
                                 {"points", Array{Map{{"x", 0.5}, {"y", 0.5}}}}},
                                kNow);
}

// By default the local writer is the later one, 2000 against 1000, so local wins any conflict that
// time decides. Tests that must show the server winning, or that time plays no part, pass their
// own writers.
RouteMerge merge(const ClimbingRoute& local, const ClimbingRoute& server, MergeWriter l = {2000, "bob"},
                 MergeWriter s = {1000, "amy"}) {
  return mergeRouteWithConflictResolution(baseRoute(), local, server, l, s);
}

TEST(RouteMergeTest, ScalarFieldsAndTheirTieBreaks) {
  const ClimbingRoute base = baseRoute();
  struct Case {
    const char* name;
    // An empty optional leaves that side at the base name, "Base", which is how a row says that
    // the side changed nothing.
    std::optional<QString> localName, serverName;
    MergeWriter local, server;
    QString expected;
    bool conflict;
  };
  // In the first two rows the side that did not change has the later time, and the other side's
  // edit still wins: the writers matter only once both sides changed the name to different values.
  // The later time then decides, then the greater editor ("bob" over "amy"), and a full tie goes
  // to local. A tie-break still counts as a conflict, while equal edits do not.
  const Case cases[] = {
      {"only local changed", "L", std::nullopt, {1, "a"}, {2, "b"}, "L", false},
      {"only server changed", std::nullopt, "S", {2, "b"}, {1, "a"}, "S", false},
      {"both equal", "Same", "Same", {1, "a"}, {2, "b"}, "Same", false},
      {"local time later", "L", "S", {3, "a"}, {2, "z"}, "L", true},
      {"server time later", "L", "S", {2, "z"}, {3, "a"}, "S", true},
      {"equal times, greater local editor", "L", "S", {2, "bob"}, {2, "amy"}, "L", true},
      {"equal times, lower local editor", "L", "S", {2, "amy"}, {2, "bob"}, "S", true},
      {"equal times and editors: local", "L", "S", {2, "amy"}, {2, "amy"}, "L", true},
  };
  for (const Case& c : cases) {
    const ClimbingRoute local = c.localName ? base.copyWith({.name = *c.localName}) : base;
    const ClimbingRoute server = c.serverName ? base.copyWith({.name = *c.serverName}) : base;
    const RouteMerge m = merge(local, server, c.local, c.server);
    EXPECT_EQ(m.route.name, c.expected) << c.name;
    EXPECT_EQ(m.conflicts.contains("name"), c.conflict) << c.name;
  }
}

TEST(RouteMergeTest, ListsAreMergedAsAUnionOnAConflict) {
  const ClimbingRoute base = baseRoute();
  const RouteMerge both = merge(base.copyWith({.tags = QStringList{"crimp", " sloper ", ""}}),
                                base.copyWith({.tags = QStringList{"crimp", "dyno", "sloper"}}));
  // The padded " sloper " is trimmed before comparing, so it joins the server's "sloper" as one
  // entry, and the empty tag is dropped. Taking the local tags first would have given crimp,
  // sloper, dyno, so the order is checked as well.
  EXPECT_EQ(both.route.tags, QStringList({"crimp", "dyno", "sloper"}));
  // The field is still reported as a conflict although the union lost neither side's tags.
  EXPECT_EQ(both.conflicts, QStringList({"tags"}));
  // A tag removed on one side comes back when the other side changed the tags too.
  const RouteMerge removed =
      merge(base.copyWith({.tags = QStringList{}}), base.copyWith({.tags = QStringList{"crimp", "dyno"}}));
  EXPECT_EQ(removed.route.tags, QStringList({"crimp", "dyno"}));
  // One side only: that side's list, untouched.
  EXPECT_EQ(merge(base.copyWith({.tags = QStringList{" x "}}), base).route.tags, QStringList({" x "}));
  // Image lists follow the same one-sided rule: "b.jpg" replaces "a.jpg". A union here would bring
  // back the photo that the server side removed.
  EXPECT_EQ(merge(base, base.copyWith({.imageUrls = QStringList{"b.jpg"}})).route.imageUrls, QStringList({"b.jpg"}));
  EXPECT_TRUE(merge(base, base.copyWith({.imageUrls = QStringList{"b.jpg"}})).conflicts.isEmpty());
}

TEST(RouteMergeTest, CreatorSectorCoAuthorsAndRules) {
  const ClimbingRoute base = baseRoute();
  // The creator pair is taken whole.
  const RouteMerge creator =
      merge(base.copyWith({.creatorName = "Renamed"}), base.copyWith({.creatorId = "other"}), {1, "a"}, {2, "b"});
  // Each side changed a different half of the pair, and the server is later, 2 against 1. Merging
  // field by field would give the id "other" with the name "Renamed", a pair that neither side
  // ever had.
  EXPECT_EQ(creator.route.creatorId, "other");
  EXPECT_EQ(creator.route.creatorName, "Setter");
  // The pair is reported under one name, not as creatorId and creatorName.
  EXPECT_EQ(creator.conflicts, QStringList({"creator"}));

  // Sector and co-authors: local wins, no conflict.
  const RouteMerge sector = merge(base.copyWith({.sectorId = "s2", .sectorName = "Right"}),
                                  base.copyWith({.sectorId = "s3", .sectorName = "Roof"}), {1, "a"}, {2, "b"});
  // The server is the later writer here, so a time tie-break would have chosen "s3" and "Roof".
  // Getting "s2" shows that the writers are not consulted for the sector.
  EXPECT_EQ(sector.route.sectorId, "s2");
  EXPECT_EQ(sector.route.sectorName, "Right");
  EXPECT_TRUE(sector.conflicts.isEmpty());
  const RouteMerge coAuthors =
      merge(base.copyWith({.coAuthorIds = QStringList{"c1"}, .coAuthorNames = QStringList{"Cy"}}),
            base.copyWith({.coAuthorIds = QStringList{"c2"}, .coAuthorNames = QStringList{"Di"}}), {1, "a"}, {2, "b"});
  // The server is later here too, and the ids are not joined: a union like that of the tags would
  // hold both c1 and c2.
  EXPECT_EQ(coAuthors.route.coAuthorIds, QStringList({"c1"}));
  EXPECT_TRUE(coAuthors.conflicts.isEmpty());

  // Never both rules; a date cleared locally is cleared.
  const RouteMerge rules = merge(base.copyWith({.campus = true}), base.copyWith({.allFeet = true}));
  // Each side switched on a different rule, so merging the two flags on their own would leave both
  // set. All feet stays and campus goes, even though campus came from local, the later writer by
  // default.
  EXPECT_TRUE(rules.route.allFeet);
  EXPECT_FALSE(rules.route.campus);
  // merge() always uses the undated base, so this case calls the merge directly with a base that
  // has a date. The server side equals that base, which makes the clearing a change on one side
  // only.
  ClimbingRoute dated = base;
  dated.routeDate = kNow;
  EXPECT_FALSE(
      mergeRouteWithConflictResolution(dated, dated.copyWith({.clearRouteDate = true}), dated, {2, "a"}, {1, "b"})
          .route.routeDate);
}

TEST(RouteMergeTest, HoldsWithinAMillionthAreEqual) {
  const ClimbingRoute base = baseRoute();
  QList<RoutePoint> nudged = base.points;
  // Half of the millionth that the comparison tolerates: x goes from 0.5 to 0.5000005.
  nudged[0].x += 5e-7;
  QList<RoutePoint> moved = base.points;
  moved[0].x += 0.1;
  QList<RoutePoint> retyped = base.points;
  // The position stays the same, so only the type can make this list differ.
  retyped[0].type = HoldType::top;
  EXPECT_TRUE(pointsEqual(base.points, nudged));
  EXPECT_FALSE(pointsEqual(base.points, moved));
  EXPECT_FALSE(pointsEqual(base.points, retyped));
  // A nudge that does not count as a change keeps the server's holds.
  const RouteMerge m = merge(base.copyWith({.points = nudged}), base.copyWith({.points = moved}));
  // The nudged local list counts as unchanged, so the server's move to 0.6 is a one-sided edit. It
  // wins although the local writer is later, and no conflict is recorded.
  EXPECT_DOUBLE_EQ(m.route.points[0].x, moved[0].x);
  EXPECT_TRUE(m.conflicts.isEmpty());
  // Several conflicts are listed in the order of detection.
  const RouteMerge many = merge(base.copyWith({.name = "L", .grade = "7A", .mapX = 0.1}),
                                base.copyWith({.name = "S", .grade = "6C", .mapX = 0.2}));
  // The order is part of the result: the comparison is between lists, so the same three names in
  // another order would fail.
  EXPECT_EQ(many.conflicts, QStringList({"name", "grade", "mapX"}));
}

}  // namespace
}  // namespace dorv::routes
