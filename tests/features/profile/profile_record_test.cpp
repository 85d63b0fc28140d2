/*
 * Checks the functions that turn plain profile data into what the profile shows: the overview
 * figures, the training-time text, the filtered and sorted route lists, and the tags and thumbnail
 * points of sent routes. Small builders make records from a few arguments, the function under test
 * runs on them, and two more helpers reduce a resulting list to ids or names, so one comparison
 * covers both content and order. Nothing is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "features/profile/domain/overview_stats.h"
#include "features/profile/domain/route_list_filter.h"
#include "features/profile/domain/sent_tags.h"
#include "features/users/domain/profile_stats.h"

namespace dorv::profile {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using routes::RouteStat;

// The grade goes into originalGrade and userGrade stays unset, so a test about the user's own
// grade has to set that field on the returned record.
RouteStat stat(const char* id, qint64 attempts, bool sent, std::optional<QString> grade = std::nullopt,
               std::optional<QString> name = std::nullopt) {
  RouteStat s;
  s.routeId = id;
  s.wallId = "w";
  s.attempts = attempts;
  s.sent = sent;
  s.originalGrade = grade;
  s.routeName = name;
  return s;
}

QStringList ids(const QList<RouteStat>& list) {
  QStringList out;
  for (const RouteStat& s : list) out << s.routeId;
  return out;
}

QStringList names(const QList<Map>& list) {
  QStringList out;
  for (const Map& m : list) out << m.value("name").toString();
  return out;
}

// A missing grade or time leaves its key out of the map instead of storing a null, which is how a
// route without a date is made. The time is given in seconds and multiplied by 1,000,000 because
// Timestamp counts microseconds.
Map route(const char* name, std::optional<QString> grade, std::optional<qint64> createdSeconds) {
  Map m{{"name", name}};
  if (grade) m.insert("grade", *grade);
  if (createdSeconds) m.insert("createdAt", Timestamp::fromMicros(*createdSeconds * 1000000));
  return m;
}

TEST(OverviewStatsTest, FiguresOfSendsAndRecords) {
  const QList<RouteStat> sends{stat("a", 0, true), stat("b", 2, true), stat("c", 3, true)};
  QList<RouteStat> records = sends;
  records << stat("d", 4, false);
  OverviewStats s = computeOverviewStats(sends, records, routes::ClimbScope::all, {});
  // The attempts are summed over the records, unsent ones included: 0 + 2 + 3 + 4 = 9. They are
  // then divided by the sends, 9 / 3 = 3.0. Only "a", sent with 0 attempts, is a flash, and 1 of 3
  // gives 33 percent.
  EXPECT_EQ(s.sends, 3);
  EXPECT_EQ(s.attempts, 9);
  EXPECT_EQ(s.flashes, 1);
  EXPECT_EQ(s.flashRate, 33);
  EXPECT_EQ(s.averageAttempts, "3.0");
  EXPECT_FALSE(s.noActivity);
  EXPECT_EQ(ids(s.projects), QStringList{"d"});

  // An imported send without its tries adds nothing to the attempts but counts as a send.
  RouteStat imported = stat("e", 5, true);
  imported.triesUnknown = true;
  records << imported;
  s = computeOverviewStats(QList<RouteStat>(sends) << imported, records, routes::ClimbScope::all, {});
  EXPECT_EQ(s.sends, 4);
  EXPECT_EQ(s.attempts, 9);

  // The outdoor scope drops every record.
  s = computeOverviewStats(sends, records, routes::ClimbScope::outdoor, {});
  EXPECT_EQ(s.sends, 0);
  EXPECT_TRUE(s.noActivity);
}

TEST(OverviewStatsTest, LoadingAndEmptyLists) {
  struct Case {
    const char* name;
    // An empty optional stands for a list still loading, which differs from a list that came back
    // empty. noActivity may be true only when both lists are there and empty; a single record
    // denies it, even one with 0 attempts.
    std::optional<QList<RouteStat>> sends, records;
    bool noActivity;
  } cases[] = {
      {"both loading", std::nullopt, std::nullopt, false},
      {"sends loading", std::nullopt, QList<RouteStat>{}, false},
      {"records loading", QList<RouteStat>{}, std::nullopt, false},
      {"both empty", QList<RouteStat>{}, QList<RouteStat>{}, true},
      {"a try only", QList<RouteStat>{}, QList<RouteStat>{stat("a", 0, false)}, false},
  };
  for (const Case& c : cases) {
    const OverviewStats s = computeOverviewStats(c.sends, c.records, routes::ClimbScope::all, {});
    EXPECT_EQ(s.noActivity, c.noActivity) << c.name;
    // Without sends nothing may be divided by their number: the rate stays 0, the average is the
    // plain text "0" rather than "0.0", and the level stays unset.
    EXPECT_EQ(s.sends, 0) << c.name;
    EXPECT_EQ(s.flashRate, 0) << c.name;
    EXPECT_EQ(s.averageAttempts, "0") << c.name;
    EXPECT_FALSE(s.averageLevel) << c.name;
  }
}

TEST(OverviewStatsTest, LevelsOfGradedSends) {
  // 6A is level 3 and 7A is level 6. "?" and "3" have no level, so they are left out of the
  // average, the hardest level and the counts.
  const QList<RouteStat> sends{stat("a", 1, true, "6A"), stat("b", 1, true, "7A"), stat("c", 1, true, "?"),
                               stat("d", 1, true, "3"), stat("e", 1, true, "6A")};
  const OverviewStats s = computeOverviewStats(sends, sends, routes::ClimbScope::all, {});
  EXPECT_EQ(s.sends, 5);  // "?" and "3" count in the tiles
  ASSERT_TRUE(s.averageLevel && s.hardestLevel);
  EXPECT_EQ(*s.averageLevel, 4);  // (3 + 6 + 3) / 3
  EXPECT_EQ(*s.hardestLevel, 6);
  // Pairs of level and number of sends, lowest level first; levels without a send do not appear.
  const QList<std::pair<int, int>> expected{{3, 2}, {6, 1}};
  EXPECT_EQ(s.levelCounts, expected);

  // 4.5 rounds away from zero; a missing originalGrade falls back to the user's grade.
  RouteStat byUser = stat("f", 1, true);
  byUser.userGrade = "7A";
  // (3 + 6) / 2 = 4.5 becomes 5. The records are empty here, so the levels must come from the
  // sends alone.
  const OverviewStats half = computeOverviewStats(QList<RouteStat>{stat("a", 1, true, "6A"), byUser},
                                                  QList<RouteStat>{}, routes::ClimbScope::all, {});
  EXPECT_EQ(*half.averageLevel, 5);
  EXPECT_EQ(*half.hardestLevel, 6);
}

TEST(OverviewStatsTest, ProjectsAreTriedUnsentAndNotDismissed) {
  // "d" has no tries and "e" is sent, so neither is a project. The rest are ordered by attempts,
  // highest first: a 7, c 5, f 3, b 2, with "f" gone when its id is among the dismissed.
  const QList<RouteStat> records{stat("a", 7, false), stat("b", 2, false), stat("c", 5, false),
                                 stat("d", 0, false), stat("e", 9, true),  stat("f", 3, false)};
  EXPECT_EQ(ids(projectsOf(records, {"f"})), (QStringList{"a", "c", "b"}));
  EXPECT_EQ(ids(projectsOf(records, {})), (QStringList{"a", "c", "f", "b"}));
}

TEST(TrainingDurationTest, HoursMinutesAndSeconds) {
  // Hours are padded to two digits but not capped: 400000 s is 111 h (399600 s) plus 400 s, which
  // is 6 min 40 s.
  const std::pair<qint64, const char*> cases[] = {{0, "00:00:00"},    {59, "00:00:59"},      {125, "00:02:05"},
                                                  {3725, "01:02:05"}, {360000, "100:00:00"}, {400000, "111:06:40"},
                                                  {-1, "00:59:59"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(users::formatTrainingDuration(seconds), text) << seconds;
}

TEST(RouteListFilterTest, QueriesMatchNameAndGradeInBothScales) {
  // A query is trimmed and compared without regard to case, and a blank one passes every route. A
  // grade matches through its equal in the other scale, V6 and 7A, whichever side holds which. A
  // part of the name is enough, but accents are not folded, and an empty grade matches no grade
  // query.
  struct Case {
    const char* query;
    const char* name;
    std::optional<QString> grade;
    bool passes;
  } cases[] = {
      {"   ", "Any", std::nullopt, true}, {" 7A ", "Arete", "7a", true}, {"v6", "Arete", "7A", true},
      {"7a", "Arete", "V6", true},        {"are", "Arete", "6A", true},  {"arête", "Arete", "6A", false},
      {"setter", "Arete", "6A", false},   {"6b", "Arete", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(routeMatchesQuery(c.name, c.grade, c.query), c.passes) << c.query;
}

TEST(RouteListFilterTest, CreatedRoutesSortByTimeAndGrade) {
  const QList<Map> routes{route("mid", "6A", 200), route("undated", "7A", std::nullopt), route("new", "?", 300),
                          route("old", "5", 100), route("project", "P", 150)};
  // A route without a date counts as older than any dated one: last for newest, first for oldest.
  EXPECT_EQ(names(shownCreatedRoutes(routes, RouteListSort::newest, "")),
            (QStringList{"new", "mid", "project", "old", "undated"}));
  EXPECT_EQ(names(shownCreatedRoutes(routes, RouteListSort::oldest, "")),
            (QStringList{"undated", "old", "project", "mid", "new"}));
  const QStringList hardest = names(shownCreatedRoutes(routes, RouteListSort::hardest, ""));
  EXPECT_EQ(hardest.mid(0, 3), (QStringList{"undated", "mid", "old"}));
  // "?" and "P" have no level and go to the end in both directions. Their order between themselves
  // is not fixed, hence the comparison as a set.
  EXPECT_EQ(QSet<QString>(hardest.begin() + 3, hardest.end()), (QSet<QString>{"new", "project"}));
  const QStringList easiest = names(shownCreatedRoutes(routes, RouteListSort::easiest, ""));
  EXPECT_EQ(easiest.mid(0, 3), (QStringList{"old", "mid", "undated"}));
  EXPECT_EQ(QSet<QString>(easiest.begin() + 3, easiest.end()), (QSet<QString>{"new", "project"}));
  EXPECT_EQ(names(shownCreatedRoutes(routes, RouteListSort::newest, "v6")), QStringList{"undated"});
}

TEST(RouteListFilterTest, SendsFilterFlashesAndSort) {
  const QList<RouteStat> sends{stat("a", 0, true, "6A", "Slab"), stat("b", 4, true, "7A", "Roof"),
                               stat("c", 0, true, "?", "Crack"), stat("d", 2, true, "P", "Slab two"),
                               stat("e", 1, true, "5", "Arete")};
  // These records carry no send time, so newest is the order they were handed in and oldest is its
  // reverse.
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::newest, "", false)), (QStringList{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::oldest, "", false)), (QStringList{"e", "d", "c", "b", "a"}));
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::hardest, "", false)).mid(0, 3), (QStringList{"b", "a", "e"}));
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::easiest, "", false)).mid(0, 3), (QStringList{"e", "a", "b"}));
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::mostAttempts, "", false)).mid(0, 3), (QStringList{"b", "d", "e"}));
  // Only 0 attempts make a flash; "e" with 1 is filtered out.
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::newest, "", true)), (QStringList{"a", "c"}));
  EXPECT_EQ(ids(shownSends(sends, RouteListSort::oldest, "slab", false)), (QStringList{"d", "a"}));
  EXPECT_TRUE(shownSends(sends, RouteListSort::newest, "nothing like it", false).isEmpty());
  // The user's grade is searched before the original one.
  RouteStat regraded = stat("f", 1, true, "6A", "X");
  regraded.userGrade = "7A";
  EXPECT_EQ(ids(shownSends({regraded}, RouteListSort::newest, "7a", false)), QStringList{"f"});
  EXPECT_TRUE(shownSends({regraded}, RouteListSort::newest, "6a", false).isEmpty());
}

TEST(SentTagsTest, CountsInOrderMetSkippingTheGeneratorTag) {
  const QList<std::pair<QString, int>> counts =
      countSentTags({{"\u2728", "Crimp", " \u2728 "}, {"Crimp", "Sloper"}, {"crimp"}, {}, {"Sloper", "Sloper"}});
  // Tags keep the order in which they are first met, and case tells them apart. A tag repeated
  // within one route counts each time: 1 + 2 = 3 for "Sloper". The generator tag is skipped with
  // or without blanks around it.
  const QList<std::pair<QString, int>> expected{{"Crimp", 2}, {"Sloper", 3}, {"crimp", 1}};
  EXPECT_EQ(counts, expected);
  EXPECT_TRUE(countSentTags({}).isEmpty());
}

TEST(SentTagsTest, ThumbnailPointsKeepMapsOnTheFirstPhoto) {
  // An entry without photoIndex belongs to the first photo, as does index 0. The text, the number
  // and the point with index 1 drop out, leaving two of five.
  const Value points = Value(platform::docdb::Array{Value(Map{{"x", 0.1}, {"y", 0.2}}), Value("junk"),
                                                    Value(Map{{"x", 0.3}, {"y", 0.4}, {"photoIndex", 1}}), Value(42),
                                                    Value(Map{{"x", 0.5}, {"y", 0.6}, {"photoIndex", 0}})});
  const QList<routes::RoutePoint> holds = safeThumbnailPoints(points);
  ASSERT_EQ(holds.size(), 2);
  EXPECT_DOUBLE_EQ(holds[0].x, 0.1);
  EXPECT_DOUBLE_EQ(holds[1].y, 0.6);
  EXPECT_TRUE(safeThumbnailPoints(Value()).isEmpty());
  EXPECT_TRUE(safeThumbnailPoints(Value("not a list")).isEmpty());
}

}  // namespace
}  // namespace dorv::profile
