// The wall route list's pipeline: chips, progress filters, the seven orders, search, counting the
// wall's statistics, and the limits that decide the query, the load-more row and the controls.
#include <gtest/gtest.h>

#include "core/moderation/content_shield.h"
#include "features/walls/domain/route_list_pipeline.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::walls {
namespace {

using platform::docdb::Map;
using routes::ClimbingRoute;
using routes::RouteStat;

// All routes share grade, creator and creation date unless edit changes them, so a test states
// just what matters to it, and equal routes reveal how ties are kept.
ClimbingRoute route(const QString& id, std::function<void(ClimbingRoute&)> edit = {}) {
  ClimbingRoute r;
  r.id = id;
  r.wallId = "w1";
  r.name = "Route " + id;
  r.grade = "6A";
  r.creatorId = "setter";
  r.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  // Calling an empty std::function throws, so the default is tested for first.
  if (edit) edit(r);
  return r;
}

QStringList ids(const QList<ClimbingRoute>& routes) {
  QStringList out;
  for (const ClimbingRoute& r : routes) out << r.id;
  return out;
}

// Required rules are joined by "or", and an excluded rule wins over a required one: "both" has all
// feet but drops out when campus is excluded. Excluding a tag ignores the spaces around it, yet
// the chips keep tags as they are written, so the same sign with and without spaces gives two
// chips.
TEST(RouteListPipeline, ChipsNarrowByRulesAndTags) {
  const QList<ClimbingRoute> routes = {
      route("feet", [](ClimbingRoute& r) { r.allFeet = true; }),
      route("campus", [](ClimbingRoute& r) { r.campus = true; }),
      route("both", [](ClimbingRoute& r) { r.allFeet = r.campus = true; }),
      route("plain", [](ClimbingRoute& r) { r.tags = {"crimp"}; }),
      route("generated",
            [](ClimbingRoute& r) {
              r.tags = {" ✨ ", "crimp"};
            }),
      route("generatedExact", [](ClimbingRoute& r) { r.tags = {"✨"}; }),
  };
  struct Case {
    const char* name;
    RouteChipFilter filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"nothing chosen", {}, {"feet", "campus", "both", "plain", "generated", "generatedExact"}},
      {"all feet and campus required: either flag",
       {.requiredRules = {"allFeet", "campus"}},
       {"feet", "campus", "both"}},
      {"all feet required, campus excluded", {.requiredRules = {"allFeet"}, .excludedRules = {"campus"}}, {"feet"}},
      {"a selected tag", {.selectedTags = {"crimp"}}, {"plain", "generated"}},
      {"the generator excluded also drops it with spaces",
       {.excludedTags = {"✨"}},
       {"feet", "campus", "both", "plain"}},
      {"a tag no route carries", {.selectedTags = {"sloper"}}, {}},
  };
  // Comparing lists and not sets also checks that filtering keeps the order of the routes.
  for (const Case& c : cases) EXPECT_EQ(ids(applyTagFilter(routes, c.filter)), c.expected) << c.name;

  // Rule chips: those a route has, and those chosen although no route has them.
  const QList<ClimbingRoute> plain = {route("a")};
  EXPECT_EQ(offeredRules(routes, {}), QStringList({"allFeet", "campus"}));
  // No route has noMatching, but its chip must remain, or the user could not take the exclusion
  // back.
  EXPECT_EQ(offeredRules(plain, {.excludedRules = {"noMatching"}}), QStringList({"noMatching"}));
  // Tag chips in first-seen order; a start tag that no route carries keeps its chip.
  EXPECT_EQ(chipTags(routes, {}), QStringList({"crimp", " ✨ ", "✨"}));
  EXPECT_EQ(chipTags(plain, {.selectedTags = {"sloper"}}), QStringList({"sloper"}));
}

TEST(RouteListPipeline, ProgressFiltersSignedInAndWithoutRecords) {
  const QList<ClimbingRoute> routes = {route("untried"), route("fresh"), route("trying"), route("sent"),
                                       route("noRecord")};
  // The route noRecord is left out on purpose: a missing record has to count the same as one with
  // 0 attempts and no send. In progress needs attempts without a send, so trying, with 3, is the
  // one that fits.
  QHash<QString, RouteStat> own;
  own["fresh"] = RouteStat{.routeId = "fresh", .attempts = 0, .sent = false};
  own["trying"] = RouteStat{.routeId = "trying", .attempts = 3, .sent = false};
  own["sent"] = RouteStat{.routeId = "sent", .attempts = 2, .sent = true};
  own["untried"] = RouteStat{.routeId = "untried", .attempts = 0, .sent = false};
  struct Case {
    const char* name;
    QSet<FilterMode> modes;
    bool signedIn;
    QStringList expected;
  };
  // Several modes are joined by "or": in progress and sent together give trying and sent.
  const Case cases[] = {
      {"no mode", {}, true, {"untried", "fresh", "trying", "sent", "noRecord"}},
      {"never tried", {FilterMode::notTried}, true, {"untried", "fresh", "noRecord"}},
      {"in progress", {FilterMode::inProgress}, true, {"trying"}},
      {"not sent", {FilterMode::notSent}, true, {"untried", "fresh", "trying", "noRecord"}},
      {"sent", {FilterMode::sent}, true, {"sent"}},
      {"either of two modes", {FilterMode::inProgress, FilterMode::sent}, true, {"trying", "sent"}},
      {"signed out: never tried is everything",
       {FilterMode::notTried},
       false,
       {"untried", "fresh", "trying", "sent", "noRecord"}},
      {"signed out: not sent is everything",
       {FilterMode::notSent},
       false,
       {"untried", "fresh", "trying", "sent", "noRecord"}},
      {"signed out: in progress is nothing", {FilterMode::inProgress}, false, {}},
      {"signed out: sent is nothing", {FilterMode::sent}, false, {}},
  };
  // Signed out is expressed as an empty table of records. Each route then looks untried, which
  // explains why two modes let everything through and the other two nothing.
  for (const Case& c : cases)
    EXPECT_EQ(ids(applyFilterModes(routes, c.modes, c.signedIn ? own : QHash<QString, RouteStat>())), c.expected)
        << c.name;
}

// Ties are broken by the order field in the sector, date and grade sorts, but by the incoming
// position in the two activity sorts. Among the routes without activity, b, e and f stay as they
// came, although their order fields 1, 4 and 1 would put f before e.
TEST(RouteListPipeline, EveryOrderWithItsTies) {
  const QDateTime day(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  // The sectors sort in the order of this list. Route f names a sector that is not in it and c has
  // none; both go into one last group, by order: f with 1, c with 3.
  const QList<WallSector> sectors = {{"s1", "Cave", std::nullopt}, {"s2", "Slab", std::nullopt}};
  const QList<ClimbingRoute> routes = {
      route("a",
            [&](ClimbingRoute& r) {
              r.grade = "7A";
              r.createdAt = day;
              r.order = 2;
              r.sectorId = "s2";
            }),
      // No route date: the creation date counts (and equals a's).
      route("b",
            [&](ClimbingRoute& r) {
              r.grade = "?";
              r.createdAt = day;
              r.order = 1;
              r.sectorId = "s1";
            }),
      route("c",
            [&](ClimbingRoute& r) {
              r.grade = "5+";
              // Created first but dated last: the route date takes precedence, so c leads in
              // newest and comes last in oldest.
              r.createdAt = day.addDays(-30);
              r.routeDate = day.addDays(5);
              r.order = 3;
            }),
      route("d",
            [&](ClimbingRoute& r) {
              r.grade = "";
              r.createdAt = day.addDays(-2);
              r.order = 0;
              r.sectorId = "s2";
            }),
      route("e",
            [&](ClimbingRoute& r) {
              r.grade = "P";
              r.createdAt = day.addDays(-1);
              r.order = 4;
              r.sectorId = "s1";
            }),
      route("f",
            [&](ClimbingRoute& r) {
              r.grade = "7A";
              r.createdAt = day.addDays(-3);
              r.order = 1;
              r.sectorId = "gone";
            }),
  };
  RouteActivity activity;
  // A send counts 5 and each attempt beyond the number of sends counts 1, with no deduction when
  // there are fewer attempts than sends. For a that is 5 + 4 = 9. For c it is 10 + 0; deducting
  // one would give 9, and the tie would leave a in front.
  activity.sends = {{"a", 1}, {"c", 2}};
  activity.attempts = {{"a", 5}, {"c", 1}, {"d", 7}};
  struct Case {
    SortMode mode;
    QStringList expected;
  };
  // Oldest is not simply newest reversed: a and b share a date, and b comes first in both because
  // its order is 1 against 2. The grade sorts likewise put f before a in both directions.
  const Case cases[] = {
      {SortMode::bySector, {"b", "e", "d", "a", "f", "c"}},
      {SortMode::newest, {"c", "b", "a", "e", "d", "f"}},
      {SortMode::oldest, {"f", "d", "e", "b", "a", "c"}},
      // Unknown, empty and project grades last in both directions; equal ones in `order`.
      {SortMode::hardest, {"f", "a", "c", "d", "b", "e"}},
      {SortMode::easiest, {"c", "f", "a", "d", "b", "e"}},
      // c: 2 sends x 1 attempt = 10 beats a: 1 send x 5 attempts = 9; d: 7 attempts = 7.
      {SortMode::mostPopular, {"c", "a", "d", "b", "e", "f"}},
      {SortMode::mostAttempted, {"d", "a", "c", "b", "e", "f"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids(applySortMode(routes, c.mode, activity, sectors)), c.expected) << int(c.mode);
  // Until the statistics arrive the activity orders see 0 everywhere: the list stays as it is.
  EXPECT_EQ(ids(applySortMode(routes, SortMode::mostPopular, {}, sectors)), ids(routes));
}

// Stored values come in mixed types. Sends are counted from true, 2 and "TRUE", one each, while
// "yes" and 0 count as not sent. Attempts add up to 1 + 3 + 0 + 2 = 6, with the text "3" read as a
// number and the missing field as 0.
TEST(RouteListPipeline, StatisticsCountSendsAndAttemptsPerRoute) {
  const QList<Map> docs = {
      {{"routeId", "r1"}, {"sent", true}, {"attempts", 1}},
      {{"routeId", "r1"}, {"sent", 2}, {"attempts", "3"}},
      {{"routeId", "r1"}, {"sent", "TRUE"}, {"attempts", 0}},
      {{"routeId", "r1"}, {"sent", "yes"}, {"attempts", 2}},
      {{"routeId", "r1"}, {"sent", 0}},
      {{"routeId", 7}, {"sent", true}},   // an id stored as a number
      {{"sent", true}, {"attempts", 9}},  // no route: skipped
  };
  const RouteActivity a = countRouteActivity(docs);
  EXPECT_EQ(a.sends.value("r1"), 3);
  EXPECT_EQ(a.attempts.value("r1"), 6);
  EXPECT_EQ(a.sends.value("7"), 1);
  // Two keys, r1 and 7: the record without a route must not create an entry under an empty id.
  EXPECT_EQ(a.sends.size(), 2);
  // Three sends give 15, and the 6 attempts less those 3 sends give 3 more, 18 in all.
  EXPECT_EQ(routePopularity("r1", a), 5 * 3 + 3);
  EXPECT_EQ(routePopularity("none", a), 0);
}

TEST(RouteListPipeline, VisibilitySectorAndSearch) {
  const QList<ClimbingRoute> routes = {
      route("mine",
            [](ClimbingRoute& r) {
              r.creatorId = "me";
              r.hidden = true;
              r.sectorId = "s1";
            }),
      route("theirsHidden", [](ClimbingRoute& r) { r.hidden = true; }),
      route("blocked",
            [](ClimbingRoute& r) {
              r.creatorId = "blocker";
              r.name = "Crimp Fest";
            }),
      route("reported", [](ClimbingRoute& r) { r.name = "Crimp Reported"; }),
      route("crimpy",
            [](ClimbingRoute& r) {
              r.name = "Little Crimp";
              r.tags = {"Crimp"};
              r.sectorId = "s1";
            }),
      route("slab",
            [](ClimbingRoute& r) {
              r.name = "Grey Slab";
              r.description = "crimps at the top";
            }),
  };
  // The shield works in two ways: by creator, which removes "blocked", and by the full path of a
  // document, which removes "reported". The path is built from the wall id and the route id, so
  // the wall id passed below must match.
  const core::ContentShield shield({"blocker"}, {"walls/w1/routes/reported"});
  // Hidden routes stay visible to their creator: "mine" is kept for the viewer "me", while
  // "theirsHidden" is dropped.
  const QList<ClimbingRoute> base = visibleWallRoutes(routes, "w1", std::nullopt, false, QString("me"), shield);
  EXPECT_EQ(ids(base), QStringList({"mine", "crimpy", "slab"}));
  EXPECT_EQ(ids(visibleWallRoutes(routes, "w1", QString("s1"), false, QString("me"), shield)),
            QStringList({"mine", "crimpy"}));
  // Without a viewer nobody is the creator, so "mine" disappears as well.
  EXPECT_EQ(ids(visibleWallRoutes(routes, "w1", std::nullopt, false, std::nullopt, shield)),
            QStringList({"crimpy", "slab"}));

  const auto l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  // Search ignores case and reads more than the name: slab is found through its description. It
  // runs on the list already narrowed, so "Crimp Fest" by the blocked creator cannot come back
  // through a search.
  EXPECT_EQ(ids(applySearch(base, "crimp", *l)), QStringList({"crimpy", "slab"}));
  EXPECT_TRUE(applySearch(base, "zzzzqx", *l).isEmpty());
  EXPECT_EQ(ids(applySearch(base, "   ", *l)), ids(base));  // white space does not search
}

// Pages exist in the newest order without a search. There a full page means that more may follow:
// a wall of exactly 20 routes offers load more, the next query asks for 40, gets 20 and the offer
// ends. A search or another order reads up to 500 at once and has no further page, even when all
// 500 come back.
TEST(RouteListPipeline, LimitsLoadMoreAndControls) {
  struct Case {
    const char* name;
    SortMode mode;
    bool searching;
    int documents, pageLimit;
    int limit;
    bool more, controls;
  };
  const Case cases[] = {
      {"empty wall", SortMode::newest, false, 0, 20, 20, false, false},
      {"14 routes: no controls", SortMode::newest, false, 14, 20, 20, false, false},
      {"15 routes: controls", SortMode::newest, false, 15, 20, 20, false, true},
      {"exactly 20: load more", SortMode::newest, false, 20, 20, 20, true, true},
      {"20 more of 40 asked: no more", SortMode::newest, false, 20, 40, 40, false, true},
      {"a small wall while searching", SortMode::newest, true, 3, 20, 500, false, true},
      {"another order: 500, never load more", SortMode::hardest, false, 500, 20, 500, false, true},
  };
  for (const Case& c : cases) {
    const int limit = routeQueryLimit(c.mode, c.searching, c.pageLimit);
    EXPECT_EQ(limit, c.limit) << c.name;
    EXPECT_EQ(routesHaveMore(c.mode, c.searching, c.documents, c.pageLimit), c.more) << c.name;
    // The controls see neither the order nor the search, just the limit. From 15 documents on they
    // show; with 3 they show because the limit is 500, so they do not vanish while a search is
    // running on a small wall.
    EXPECT_EQ(showRouteControls(c.documents, limit), c.controls) << c.name;
  }
}

}  // namespace
}  // namespace dorv::walls
