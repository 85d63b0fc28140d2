// Climbers' route records, the climb scope and route orders.
#include <gtest/gtest.h>

#include <QSet>

#include "features/routes/domain/route_stat.h"

namespace dorv::routes {
namespace {

using platform::docdb::Map;
using platform::docdb::Value;

// Runs each map through RouteStat::fromMap and compares just the two flags. One loop covers the
// whole table, so the case name is streamed into each check to tell which row failed.
TEST(RouteStatTest, SentAndTriesUnknownReadTolerantly) {
  struct Case {
    const char* name;
    Map data;
    bool sent;
    bool triesUnknown;
  };
  // Taken from the class, not spelled out, so the import cases keep matching if the marker's text
  // changes.
  const QString marker = RouteStat::kLogbookImportSource;
  const Case cases[] = {
      {"sent as 1", {{"sent", 1}}, true, false},
      {"sent as TRUE", {{"sent", "TRUE"}}, true, false},
      {"sent as yes", {{"sent", "yes"}}, false, false},
      {"imported with tries", {{"source", marker}, {"attempts", 3}}, false, true},
      {"imported without tries", {{"source", marker}, {"attempts", 0}}, false, false},
      {"stored flag wins over the marker",
       {{"source", marker}, {"attempts", 3}, {"triesUnknown", false}},
       false,
       false},
      {"another source", {{"source", "app"}, {"attempts", 3}}, false, false},
  };
  for (const Case& c : cases) {
    const RouteStat s = RouteStat::fromMap(c.data);
    EXPECT_EQ(s.sent, c.sent) << c.name;
    EXPECT_EQ(s.triesUnknown, c.triesUnknown) << c.name;
  }
  // The stored values are loosely typed on purpose: the string "4" must read as the number 4, a
  // null uid as an empty string, and each word of the name gets a capital.
  const RouteStat named = RouteStat::fromMap({{"userName", "anna nováková"}, {"attempts", "4"}, {"uid", Value()}});
  EXPECT_EQ(named.userName, "Anna Nováková");
  EXPECT_EQ(named.attempts, 4);
  EXPECT_EQ(named.uid, "");
  EXPECT_EQ(RouteStat::docId("a", "b_c"), "a_b_c");
}

TEST(RouteStatTest, ClimbScopeNames) {
  EXPECT_EQ(climbScopeFromName("outdoor"), ClimbScope::outdoor);
  // Names match by exact case, so "Indoor" is unknown and falls back to all, as an empty name
  // does.
  EXPECT_EQ(climbScopeFromName("Indoor"), ClimbScope::all);
  EXPECT_EQ(climbScopeFromName(""), ClimbScope::all);
  EXPECT_EQ(climbScopeName(ClimbScope::indoor), "indoor");
  EXPECT_TRUE(climbScopeAllowsIndoor(ClimbScope::all));
  EXPECT_FALSE(climbScopeAllowsIndoor(ClimbScope::outdoor));
}

TEST(RouteStatTest, RouteOrdersCompareByEveryEntry) {
  const RouteOrder wall{"w1", {"a", "b"}, std::nullopt};
  const RouteOrder mixed{"", {"a", "b"}, QStringList{"w1", "w2"}};
  EXPECT_EQ(wall, (RouteOrder{"w1", {"a", "b"}, std::nullopt}));
  EXPECT_NE(wall, (RouteOrder{"w1", {"b", "a"}, std::nullopt}));
  EXPECT_NE(mixed, (RouteOrder{"", {"a", "b"}, QStringList{"w1", "w3"}}));
  // An absent wall list and an empty one are different orders, although they hash alike below.
  // That is allowed: equal orders must share a hash, but unequal ones may too.
  EXPECT_NE((RouteOrder{"", {"a"}, std::nullopt}), (RouteOrder{"", {"a"}, QStringList{}}));
  EXPECT_EQ(qHash(mixed), qHash(RouteOrder{"", {"a", "b"}, QStringList{"w1", "w2"}}));
  EXPECT_EQ(qHash(RouteOrder{"", {"a"}, std::nullopt}), qHash(RouteOrder{"", {"a"}, QStringList{}}));
  // A set drops duplicates, so a size of 3 means that the three hashes differ. The last order
  // differs from wall only in the sequence of its routes.
  const QSet<size_t> hashes{qHash(wall), qHash(mixed), qHash(RouteOrder{"w1", {"b", "a"}, std::nullopt})};
  EXPECT_EQ(hashes.size(), 3);
}

}  // namespace
}  // namespace dorv::routes
