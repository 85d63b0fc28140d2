// The routes feature's access rules and counters, judged by the server store with the program's
// registered rules and triggers: the route's creator (owner), a co-author, the wall's creator, an
// administrator, another signed-in climber and a signed-out caller.
#include <gtest/gtest.h>

#include "features/routes/backend/routes_rules.h"
#include "tests/support/rules_fixture.h"

namespace dorv::routes {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// Serves both clocks: tick() takes seconds directly, while the Timestamp arithmetic multiplies by
// 1'000'000 to reach microseconds. Being qint64, it also keeps those products in 64 bits; 71 hours
// is 255'600'000'000 microseconds, too much for an int.
constexpr qint64 kHourSeconds = 3600;

// Stage for the route cases: wall w1 belongs to u4, and the data built below takes the fixture's
// owner as u1 and its other climber as u2. The helpers come in two kinds. create() goes through
// the access rules as a client would, while seedRoute() places a route past them, so that a case
// can start from a state without first earning it.
class RoutesRulesTest : public test::RulesFixture {
 protected:
  // The body reads wallOwner, declared at the end of the class. That works because default member
  // initializers run before the constructor body. The routeCount of 0 gives the trigger's counts a
  // known start.
  RoutesRulesTest() {
    seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", wallOwner.uid}, {"routeCount", 0}})});
  }

  // What the route editor's creation writes, before the changes a case makes.
  static Map creation(const QString& creator, bool hidden = false) {
    // A form the rules accept when the caller is `creator`: creator and editor are the same
    // climber, the revision starts at 1, and the times of creation and writing are the server's.
    // Each refused case takes this map and spoils one part of it, so that the refusal can be put
    // down to that part.
    Map d{{"wallId", "w1"},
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
          {"hidden", hidden},
          {"syncRevision", 1},
          {"updatedAt", Value::serverTimestamp()},
          {"updatedAtClientMs", 1'700'000'000'000LL},
          {"updatedBy", creator},
          {"lastConflictFields", Array{}},
          {"lastConflictCount", 0}};
    // visibleSince goes with visibility: a visible route must carry it and a hidden one must not.
    // The cases that break either half are refused.
    if (!hidden) d.insert("visibleSince", Value::serverTimestamp());
    return d;
  }
  // Records the time of the climber's latest route under their own id. The merge leaves the
  // document's other fields alone, such as the `comment` stamp which the comment tests keep in the
  // same place.
  static Write stamp(const QString& uid) {
    return Write::setMerge("rateLimits/" + uid, {{"route", Value::serverTimestamp()}});
  }
  static QString route(const QString& id, const QString& wall = "w1") { return "walls/" + wall + "/routes/" + id; }

  // A creation batch as the application commits it, the stamps spaced past their interval.
  bool create(const Caller& caller, const QString& path, const Map& data) {
    // Eleven seconds are enough for a second stamp to be accepted; the creation test shows five
    // are not. Every call moves the clock, refused ones too, so tests that work out times must
    // count 11 seconds per create().
    tick(11);
    // A signed-out caller can only forge the owner's stamp.
    return allowed(caller, {Write::set(path, data), stamp(caller.signedIn() ? caller.uid : QStringLiteral("u1"))});
  }
  // A route as it is stored, past the rules (the counters trigger still counts it).
  void seedRoute(const QString& path, Map data) {
    // These times replace any the case passed in. They are ready-made values of the store's clock,
    // not server-time placeholders. `data` is a copy, so the caller's map stays as it was.
    data.insert("createdAt", now());
    data.insert("updatedAt", now());
    if (!data.value("hidden").toBool()) data.insert("visibleSince", now());
    seed({Write::set(path, data)});
  }
  // Reads as the backend, not as the climber under test, so an expectation can look at a document
  // whatever the rules let that climber see. The result is empty when there is no such document.
  std::optional<docdb::Document> stored(const QString& path) { return store().get(Caller::backendService(), path); }
  // A missing document gives -1, so an expected count of 0 fails if the wall or the counters are
  // gone instead of passing by accident.
  qint64 field(const QString& path, const char* key) {
    const std::optional<docdb::Document> d = stored(path);
    return d ? d->data.value(key).toInt() : -1;
  }

  // Neither of these has standing by itself: u3 becomes a co-author where a route lists u3 in
  // coAuthorIds, and u4 is the wall's creator through the document seeded in the constructor. On a
  // route without that list u3 is one more stranger.
  const Caller coAuthor = Caller::user("u3");
  const Caller wallOwner = Caller::user("u4");
};

// The table tries one creation per case, each differing from creation() in a single respect. The
// checks after it are about the batch around the route: its stamp, its wall and the number of
// routes it holds.
TEST_F(RoutesRulesTest, ARouteIsCreatedByItsCreatorWithTheEditorsFormsAndAStamp) {
  // The id is the blocker, an underscore, then the blocked: u5 refuses u1. The last case needs it,
  // where u1 names u5 as co-author next to the harmless u3, which shows that one refusing name
  // spoils the whole list.
  seed({Write::set("coAuthorBlocks/u5_u1", {{"blockerId", "u5"}, {"blockedId", "u1"}, {"createdAt", now()}})});
  struct Case {
    const char* name;
    const Caller* caller;
    Map data;
    bool allowed;
  } cases[] = {
      {"a visible route", &owner, creation("u1"), true},
      {"a hidden route", &owner, creation("u1", true), true},
      {"with a co-author", &owner,
       [] {
         Map d = creation("u1");
         d.insert("coAuthorIds", Array{"u3"});
         return d;
       }(),
       true},
      {"another climber's name as creator", &other, creation("u1"), false},
      {"signed out", &signedOut, creation(""), false},
      {"another editor", &owner,
       [] {
         Map d = creation("u1");
         d.insert("updatedBy", "u3");
         return d;
       }(),
       false},
      {"the creator left out as editor", &owner,
       [] {
         Map d = creation("u1");
         d.insert("updatedBy", "");
         return d;
       }(),
       false},
      {"a client time of writing", &owner,
       [] {
         Map d = creation("u1");
         d.insert("updatedAt", Timestamp{1});
         return d;
       }(),
       false},
      {"revision 2", &owner,
       [] {
         Map d = creation("u1");
         d.insert("syncRevision", 2);
         return d;
       }(),
       false},
      {"no revision", &owner,
       [] {
         Map d = creation("u1");
         d.remove("syncRevision");
         return d;
       }(),
       false},
      {"hidden as a text", &owner,
       [] {
         Map d = creation("u1");
         d.insert("hidden", "false");
         return d;
       }(),
       false},
      {"hidden yet visible since", &owner,
       [] {
         Map d = creation("u1", true);
         d.insert("visibleSince", Value::serverTimestamp());
         return d;
       }(),
       false},
      {"visible without visible-since", &owner,
       [] {
         Map d = creation("u1");
         d.remove("visibleSince");
         return d;
       }(),
       false},
      {"visible since a client time", &owner,
       [] {
         Map d = creation("u1");
         d.insert("visibleSince", Timestamp{1});
         return d;
       }(),
       false},
      {"claiming a competition", &owner,
       [] {
         Map d = creation("u1");
         d.insert("sourceCompetitionId", "c1");
         return d;
       }(),
       false},
      {"a co-author who refused the creator", &owner,
       [] {
         Map d = creation("u1");
         d.insert("coAuthorIds", Array{"u3", "u5"});
         return d;
       }(),
       false},
  };
  int n = 0;
  // The number rises with refused cases too, so every case writes to a path of its own and is
  // judged as a creation, not as an overwrite of an earlier route.
  for (const Case& c : cases)
    EXPECT_EQ(create(*c.caller, route(QStringLiteral("c%1").arg(++n)), c.data), c.allowed) << c.name;

  // Lets the interval since the last accepted stamp pass, so the refusals below are not caused by
  // a stamp that comes too soon. Refused batches leave no stamp behind: the proper batch at the
  // end of the group succeeds without another wait.
  tick(11);
  EXPECT_FALSE(allowed(owner, {Write::set(route("x1", "missing"), creation("u1"))})) << "without a stamp";
  EXPECT_FALSE(allowed(owner, {Write::set(route("x1", "missing"), creation("u1")), stamp("u1")}))
      << "on a missing wall";
  // One stamp pays for one route. Without this a single batch could carry as many routes as it
  // liked and the interval would limit nothing.
  EXPECT_FALSE(
      allowed(owner, {Write::set(route("x1"), creation("u1")), Write::set(route("x2"), creation("u1")), stamp("u1")}))
      << "two routes under one stamp";
  // rateLimits/u1 already holds a stamp from the accepted cases, but the rules want it written in
  // the same batch as the route.
  EXPECT_FALSE(allowed(owner, Write::set(route("x1"), creation("u1")))) << "the stamp of an earlier batch";
  EXPECT_TRUE(allowed(owner, {Write::set(route("x1"), creation("u1")), stamp("u1")}));
  // The accepted x1 has just set the stamp, so x2 comes five seconds later. Its batch is otherwise
  // the same as the one that went through.
  tick(5);
  EXPECT_FALSE(allowed(owner, {Write::set(route("x2"), creation("u1")), stamp("u1")})) << "a stamp too soon";
}

// Five routes cover the ways to see a hidden one. On w1, a is u1's alone, b is shared with u3, c
// is visible and d has no `hidden` field at all. On w2, which u2 created, lies e, a hidden route
// of u1. The expected numbers follow from who wrote each route and who owns its wall.
TEST_F(RoutesRulesTest, HiddenRoutesAndTheirCommentsAreListedOnlyForTheirAuthorsAndTheWallsDeleters) {
  const Caller& admin = administrator();
  seedRoute(route("a"), {{"name", "a"}, {"creatorId", "u1"}, {"hidden", true}});
  seedRoute(route("b"), {{"name", "b"}, {"creatorId", "u1"}, {"hidden", true}, {"coAuthorIds", Array{"u3"}}});
  seedRoute(route("c"), {{"name", "c"}, {"creatorId", "u1"}, {"hidden", false}});
  // Without a `hidden` field a route counts as visible: every signed-in caller in the table has it
  // in their total.
  seedRoute(route("d"), {{"name", "d"}, {"creatorId", "u2"}});
  // Makes the collection-group numbers differ from those of the wall. u2 sees c and d on w1 and
  // gains e as the creator of w2, hence 2 and 3; u4 owns w1 but not w2 and stays at 4.
  seed({Write::set("walls/w2", {{"creatorId", "u2"}}),
        Write::set("walls/w2/routes/e", {{"name", "e"}, {"creatorId", "u1"}, {"hidden", true}})});
  seed({Write::set(route("a") + "/comments/k1", {{"text", "hi"}}),
        Write::set(route("c") + "/comments/k2", {{"text", "hi"}})});

  // A co-author's 3 is b, c and d: being named on b opens b, not the creator's other hidden route
  // a. That is why the same caller gets false for route a and its comment.
  struct Case {
    const char* name;
    const Caller* caller;
    int onWall;   // of the four routes of w1
    int inGroup;  // of the five routes anywhere
    bool getsHidden;
    bool readsHiddenComment;
  } cases[] = {
      {"the creator", &owner, 4, 5, true, true},
      {"a co-author", &coAuthor, 3, 3, false, false},
      {"the wall's creator", &wallOwner, 4, 4, true, true},
      {"an administrator", &admin, 4, 5, true, true},
      {"another climber", &other, 2, 3, false, false},
      {"signed out", &signedOut, 0, 0, false, false},
  };
  // Each caller is asked about route a in several ways: by listing, by a direct read and through
  // its comments. The answers have to agree, or a hidden route would show through its comments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible(*c.caller, Query::collection("walls/w1/routes")), c.onWall);
    EXPECT_EQ(visible(*c.caller, Query::collectionGroup("routes")), c.inGroup);
    EXPECT_EQ(readable(*c.caller, route("a")), c.getsHidden);
    EXPECT_EQ(readable(*c.caller, route("a") + "/comments/k1"), c.readsHiddenComment);
    EXPECT_EQ(visible(*c.caller, Query::collection(route("a") + "/comments")), c.readsHiddenComment ? 1 : 0);
    EXPECT_EQ(readable(*c.caller, route("c")), c.caller->signedIn());
    EXPECT_EQ(readable(*c.caller, route("c") + "/comments/k2"), c.caller->signedIn());
  }
  // The other side of the co-author's row: u3 was refused a, but may read b, where u3 is listed.
  EXPECT_TRUE(readable(coAuthor, route("b")));
  EXPECT_TRUE(readable(other, route("gone"))) << "a missing route hides nothing";

  // The limit counts what the caller sees, and the wall and the role are read once for the lot.
  EXPECT_EQ(visible(other, Query::collection("walls/w1/routes").orderBy("name").limit(2)), 2);
  // By name the order is a, b, c, d, and u2 may not see a or b. A limit applied before the rules
  // would give nothing here; applied after them, the first document is c.
  EXPECT_EQ(
      store().runQuery(other, Query::collection("walls/w1/routes").orderBy("name").limit(1)).documents.front().id(),
      "c");
  // The statistics belong to the latest query, so this has to stay directly behind the limited
  // one. Another query in between would replace the numbers.
  EXPECT_EQ(store().lastQueryStats().lookupReads, 2);
}

// Clearing a wall goes from the inside out: comments, then the route, then the wall. The one who
// clears it did not set the route, so they must be able to list a hidden route and its comments
// before they can remove them.
TEST_F(RoutesRulesTest, TheWallsCreatorAndAnAdministratorClearAWallOfAnotherSettersHiddenRoute) {
  const Caller& admin = administrator();
  seed({Write::set("walls/w2", {{"creatorId", "u4"}})});
  // Both walls get the same contents, as each of the two deleters uses one up. Both belong to u4,
  // so it is the administrator's role, not ownership, that clears w2.
  for (const QString& wall : {QStringLiteral("w1"), QStringLiteral("w2")}) {
    seedRoute(route("h", wall), {{"name", "h"}, {"creatorId", "u1"}, {"hidden", true}});
    seed({Write::set(route("h", wall) + "/comments/k1", {{"text", "hi"}}),
          Write::set(route("h", wall) + "/comments/k2", {{"text", "ho"}})});
  }
  // Nobody else clears them.
  for (const Caller* stranger : {&other, &coAuthor, &signedOut}) {
    // u3 is a stranger here, since route h names no co-authors.
    EXPECT_FALSE(allowed(*stranger, Write::remove(route("h") + "/comments/k1")));
    EXPECT_FALSE(allowed(*stranger, Write::remove(route("h"))));
  }
  // Pairs each deleter with the wall to clear. The administrator gets w2, because w1 is already
  // gone when the second round begins.
  for (const auto& [deleter, wall] :
       {std::pair{&wallOwner, QStringLiteral("w1")}, std::pair{&admin, QStringLiteral("w2")}}) {
    SCOPED_TRACE(wall.toStdString());
    // Listed as the deleter and not as the backend. If the rules held back the hidden route, the
    // list would be empty and the size check would stop the test before front() is used.
    const std::vector<docdb::Document> routes =
        store().runQuery(*deleter, Query::collection("walls/" + wall + "/routes")).documents;
    ASSERT_EQ(routes.size(), 1u);
    // Fetched while the route still exists, since the right to see and remove a comment is judged
    // by its route and wall.
    const std::vector<docdb::Document> comments =
        store().runQuery(*deleter, Query::collection(routes.front().path + "/comments")).documents;
    EXPECT_EQ(comments.size(), 2u);
    for (const docdb::Document& comment : comments) EXPECT_TRUE(allowed(*deleter, Write::remove(comment.path)));
    EXPECT_TRUE(allowed(*deleter, Write::remove(routes.front().path)));
    EXPECT_FALSE(stored(routes.front().path));
    // Seeding the route counted one and the deletion takes it off again. The wall must still exist
    // at this point, or field() would give -1.
    EXPECT_EQ(field("walls/" + wall, "routeCount"), 0);
    EXPECT_TRUE(allowed(*deleter, Write::remove("walls/" + wall))) << "and then the wall";
  }
}

// Follows two counters that behave differently on deletion. The wall's routeCount is the number of
// routes there now and falls; the creator's routesCount is the number made that day and stays.
TEST_F(RoutesRulesTest, ARouteIsDeletedByItsCreatorWithItsCommentsAndCountedOffItsWallOnce) {
  // ASSERT stops the test here if the creation fails, since each number below starts from these
  // two routes.
  ASSERT_TRUE(create(owner, route("r1"), creation("u1")));
  ASSERT_TRUE(create(owner, route("r2"), creation("u1")));
  EXPECT_EQ(field("walls/w1", "routeCount"), 2);
  seed({Write::set(route("r1") + "/comments/k1", {{"text", "hi"}})});
  // A co-author edits the route but neither deletes it nor clears its comments; nobody writes a comment yet.
  seed({Write::update(route("r1"), {{"coAuthorIds", Array{"u3"}}})});
  EXPECT_FALSE(allowed(coAuthor, Write::remove(route("r1") + "/comments/k1")));
  EXPECT_FALSE(allowed(coAuthor, Write::remove(route("r1"))));
  // This map has a text and nothing else, and comes without a rate-limit stamp. The full form with
  // its stamp is accepted in CommentRulesTest further down.
  EXPECT_FALSE(allowed(owner, Write::set(route("r1") + "/comments/k3", {{"text", "x"}})));
  EXPECT_FALSE(allowed(owner, Write::update(route("r1") + "/comments/k1", {{"text", "x"}})));

  EXPECT_TRUE(allowed(owner, Write::remove(route("r1") + "/comments/k1")));
  EXPECT_TRUE(allowed(owner, Write::remove(route("r1"))));
  EXPECT_EQ(field("walls/w1", "routeCount"), 1);
  // Another device deleted it first: the second delete does no harm and counts nothing.
  EXPECT_TRUE(allowed(owner, Write::remove(route("r1"))));
  // Two were created and one deleted, so 1. Had the trigger run for the second delete as well,
  // this would be 0 while r2 is still on the wall.
  EXPECT_EQ(field("walls/w1", "routeCount"), 1);
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 2) << "deleting leaves the day's count";
}

// An edit of any field belongs to the creator, the co-authors and administrators. Even they are
// held to naming themselves as editor, to the server's time, and to leaving `hidden` and the
// competition's id alone. Handing the route over takes the creator or an administrator.
TEST_F(RoutesRulesTest, AWholeUpdateIsTheAuthorsOrAnAdministrators) {
  const Caller& admin = administrator();
  seed({Write::set("coAuthorBlocks/u5_u1", {{"blockerId", "u5"}, {"blockedId", "u1"}, {"createdAt", now()}})});
  // Builds an edit signed by `by`, with revision 2 following the stored 1. Passing someone other
  // than the caller as `by` gives the case of a false editor.
  const auto edit = [](const Caller& by, Map more = {}) {
    Map d{{"name", "Renamed"},
          {"syncRevision", 2},
          {"updatedAt", Value::serverTimestamp()},
          {"updatedAtClientMs", 1'700'000'000'001LL},
          {"updatedBy", by.uid}};
    // Inserted last so that a case's own value replaces the standard one: {"updatedAt",
    // Timestamp{1}} takes the place of the server time.
    for (auto it = more.cbegin(); it != more.cend(); ++it) d.insert(it.key(), it.value());
    return d;
  };
  struct Case {
    const char* name;
    const Caller* caller;
    Map update;
    bool allowed;
  } cases[] = {
      {"the creator", &owner, edit(owner), true},
      {"a co-author", &coAuthor, edit(coAuthor), true},
      {"an administrator", &admin, edit(admin), true},
      {"another climber", &other, edit(other), false},
      {"signed out", &signedOut, edit(signedOut), false},
      {"the creator naming another editor", &owner, edit(coAuthor), false},
      {"a client time of writing", &owner, edit(owner, {{"updatedAt", Timestamp{1}}}), false},
      {"hiding with an edit", &owner, edit(owner, {{"hidden", true}}), false},
      {"claiming a competition", &owner, edit(owner, {{"sourceCompetitionId", "c1"}}), false},
      {"adding a co-author who refused the creator", &owner, edit(owner, {{"coAuthorIds", Array{"u3", "u5"}}}), false},
      {"removing every co-author", &owner, edit(owner, {{"coAuthorIds", Array{}}, {"coAuthorNames", Array{}}}), true},
      {"a co-author handing the route over", &coAuthor, edit(coAuthor, {{"creatorId", "u3"}}), false},
      {"the creator handing it over", &owner, edit(owner, {{"creatorId", "u3"}}), true},
      {"an administrator handing it over", &admin, edit(admin, {{"creatorId", "u2"}}), true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh route for each case, because accepted edits change what the rules look at. On a
    // shared route the handing over to u3 would make u3 the creator for the cases after it.
    const QString path = route(QStringLiteral("e%1").arg(++n));
    seedRoute(
        path,
        {{"name", "Crimp"}, {"creatorId", "u1"}, {"hidden", false}, {"coAuthorIds", Array{"u3"}}, {"syncRevision", 1}});
    EXPECT_EQ(allowed(*c.caller, Write::update(path, c.update)), c.allowed) << c.name;
  }
}

// Every update here is made by u2, who is neither creator nor co-author of these routes, so it
// passes on the narrow permissions for a position or a grade alone. One field more, such as a
// name, and the update is refused.
TEST_F(RoutesRulesTest, AnyClimberPutsARouteOnTheMapOnceAndGradesItWhileTheWindowIsOpen) {
  // The bookkeeping that may go with a position. It is optional, as the second case shows, but
  // what is sent must be true: the editor is the caller, and the revision is the next one, so 1 to
  // 2 passes and 1 to 5 does not.
  const Map sync{{"syncRevision", 2}, {"updatedAt", Value::serverTimestamp()}, {"updatedAtClientMs", 5},
                 {"updatedBy", "u2"}, {"lastConflictFields", Array{}},         {"lastConflictCount", 0}};
  // The right-hand map wins where both have a key. Cases rely on it to put a wrong editor or
  // revision over the standard value.
  const auto with = [](Map a, const Map& b) {
    for (auto it = b.cbegin(); it != b.cend(); ++it) a.insert(it.key(), it.value());
    return a;
  };
  // One hour short of the 72-hour window, so `graded` is still open to change in the table and can
  // be brought to the limit afterwards with little ticking.
  const Timestamp hoursAgo71{now().micros - 71 * kHourSeconds * 1'000'000};
  // The starting states, each picking a rule. A null mapX leaves the position free and a number
  // closes it. The grade "?" is open to a first grade. A grade with gradeSetAt can be changed
  // during its window, while one without it is the author's own and closed to others.
  const Map unplaced{{"creatorId", "u1"}, {"grade", "6A"}, {"mapX", nullptr}, {"syncRevision", 1}};
  const Map placed{{"creatorId", "u1"}, {"grade", "6A"}, {"mapX", 0.5}, {"mapY", 0.5}, {"syncRevision", 1}};
  const Map ungraded{{"creatorId", "u1"}, {"grade", "?"}, {"syncRevision", 1}};
  const Map graded{{"creatorId", "u1"}, {"grade", "6A"}, {"gradeSetAt", hoursAgo71}, {"syncRevision", 1}};
  const Map authorGraded{{"creatorId", "u1"}, {"grade", "6A"}, {"syncRevision", 1}};
  // Unlike the position's bookkeeping this has no revision or conflict fields.
  const Map gradeSync{{"updatedAt", Value::serverTimestamp()}, {"updatedAtClientMs", 5}, {"updatedBy", "u2"}};
  // gradeSetAt has to keep step with the grade. A first grade must bring it as server time, a
  // later change may keep or renew it, and going back to "?" must delete it. Otherwise an unknown
  // grade would carry the time of a grade that is gone.
  struct Case {
    const char* name;
    Map route;
    Map update;
    bool allowed;
  } cases[] = {
      {"a position", unplaced, with(sync, {{"mapX", 0.25}, {"mapY", 0.75}}), true},
      {"a position without the bookkeeping", unplaced, {{"mapX", 0.25}, {"mapY", 0.75}}, true},
      {"moving a placed route", placed, with(sync, {{"mapX", 0.25}, {"mapY", 0.75}}), false},
      {"a position and a name", unplaced, with(sync, {{"mapX", 0.25}, {"mapY", 0.75}, {"name", "Mine"}}), false},
      {"half a position", unplaced, with(sync, {{"mapX", 0.25}}), false},
      {"a position as text", unplaced, with(sync, {{"mapX", "0.25"}, {"mapY", 0.75}}), false},
      {"a position under another editor", unplaced, with(sync, {{"mapX", 0.25}, {"mapY", 0.75}, {"updatedBy", "u1"}}),
       false},
      {"a skipped revision", unplaced, with(sync, {{"mapX", 0.25}, {"mapY", 0.75}, {"syncRevision", 5}}), false},
      {"a first grade", ungraded, with(gradeSync, {{"grade", "6B"}, {"gradeSetAt", Value::serverTimestamp()}}), true},
      {"a first grade without its time", ungraded, with(gradeSync, {{"grade", "6B"}}), false},
      {"a first grade at a client time", ungraded, with(gradeSync, {{"grade", "6B"}, {"gradeSetAt", Timestamp{1}}}),
       false},
      {"a change inside the window", graded, with(gradeSync, {{"grade", "7A"}}), true},
      {"a change restarting the window", graded,
       with(gradeSync, {{"grade", "7A"}, {"gradeSetAt", Value::serverTimestamp()}}), true},
      {"back to unknown", graded, with(gradeSync, {{"grade", "?"}, {"gradeSetAt", Value::deleteField()}}), true},
      {"back to unknown keeping the time", graded, with(gradeSync, {{"grade", "?"}}), false},
      {"a grade and a name", graded, with(gradeSync, {{"grade", "7A"}, {"name", "Mine"}}), false},
      {"a grade under another editor", graded, with(gradeSync, {{"grade", "7A"}, {"updatedBy", "u1"}}), false},
      {"the author's own grade", authorGraded, with(gradeSync, {{"grade", "7A"}}), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = route(QStringLiteral("m%1").arg(++n));
    seedRoute(path, with(c.route, {{"hidden", false}}));
    EXPECT_EQ(allowed(other, Write::update(path, c.update)), c.allowed) << c.name;
  }
  EXPECT_FALSE(allowed(signedOut, Write::update(route("m1"), {{"grade", "7A"}})));

  // The window closes 72 hours after the grade was set, by the server's clock.
  seedRoute(route("g"), with(graded, {{"hidden", false}}));
  // 71 hours plus 3599 seconds is one second short of 72 hours, so the change passes. It sends no
  // gradeSetAt and so does not restart the window.
  tick(kHourSeconds - 1);
  EXPECT_TRUE(allowed(other, Write::update(route("g"), with(gradeSync, {{"grade", "7B"}}))));
  // Now exactly 72 hours have gone by, and the limit itself is already outside. The grade 7B
  // accepted a second earlier has not extended the time.
  tick(1);
  EXPECT_FALSE(allowed(other, Write::update(route("g"), with(gradeSync, {{"grade", "7C"}}))));
}

// Showing and hiding are updates of their own, separate from an edit. A co-author must have a
// statistics record of the route before showing it; the creator needs none. Hiding is left to the
// creator.
TEST_F(RoutesRulesTest, AHiddenRouteIsPublishedByItsAuthorsOnceTheyClimbedItAndHiddenByItsCreator) {
  // The whole of a publishing update: the flag and the server's time together. The variants below,
  // with a client's time or an added name, are refused.
  const Map publish{{"hidden", false}, {"visibleSince", Value::serverTimestamp()}};
  const auto hiddenRoute = [this](const QString& id) {
    seedRoute(route(id), {{"creatorId", "u1"}, {"hidden", true}, {"coAuthorIds", Array{"u3"}}});
  };
  hiddenRoute("p1");
  EXPECT_FALSE(allowed(coAuthor, Write::update(route("p1"), publish))) << "no record of the co-author yet";
  // The record the co-author was lacking, stored under climber and route as u3_p1. It is written
  // through the rules, which shows that a co-author may record a climb on a route still hidden.
  ASSERT_TRUE(allowed(coAuthor, Write::set("userRouteStats/u3_p1",
                                           {{"uid", "u3"}, {"routeId", "p1"}, {"wallId", "w1"}, {"attempts", 1}})));
  EXPECT_FALSE(allowed(
      other, Write::set("userRouteStats/u2_p1", {{"uid", "u2"}, {"routeId", "p1"}, {"wallId", "w1"}, {"attempts", 1}})))
      << "a record of a route the climber may not see";
  EXPECT_FALSE(allowed(other, Write::update(route("p1"), publish))) << "a climber who is no author";
  // The refused attempts come before the successful one on purpose: once p1 is visible there is
  // nothing left to publish and they would test something else.
  EXPECT_FALSE(allowed(coAuthor, Write::update(route("p1"), {{"hidden", false}, {"visibleSince", Timestamp{1}}})));
  EXPECT_FALSE(allowed(
      coAuthor,
      Write::update(route("p1"), {{"hidden", false}, {"visibleSince", Value::serverTimestamp()}, {"name", "x"}})));
  EXPECT_TRUE(allowed(coAuthor, Write::update(route("p1"), publish)));
  EXPECT_FALSE(allowed(coAuthor, Write::update(route("p1"), {{"hidden", true}}))) << "hiding is the creator's";

  hiddenRoute("p2");
  EXPECT_TRUE(allowed(owner, Write::update(route("p2"), publish))) << "the creator shows it without a record";
  // Kept to compare after hiding. The minute that follows makes any newly written server time
  // differ from it.
  const Value since = stored(route("p2"))->data.value("visibleSince");
  tick(60);
  // Hiding may not touch visibleSince, not even with the server's time. The same update without
  // that field passes next.
  EXPECT_FALSE(
      allowed(owner, Write::update(route("p2"), {{"hidden", true}, {"visibleSince", Value::serverTimestamp()}})));
  EXPECT_TRUE(allowed(owner, Write::update(route("p2"), {{"hidden", true}})));
  EXPECT_TRUE(stored(route("p2"))->data.value("visibleSince").identical(since)) << "hiding keeps the visible-since";
  EXPECT_FALSE(
      allowed(other, Write::update(route("p2"), {{"hidden", false}, {"visibleSince", Value::serverTimestamp()}})));
}

// Walks one wall and its climbers through creation, a migrated competition route, a handover and a
// new day, with the wall's count and the climbers' counts checked at each step. The steps build on
// each other, so the numbers depend on their order.
TEST_F(RoutesRulesTest, TheTriggerCountsRoutesOnTheirWallAndTheirCreatorsDay) {
  ASSERT_TRUE(create(owner, route("r1"), creation("u1")));
  EXPECT_EQ(field("walls/w1", "routeCount"), 1);
  const std::optional<docdb::Document> counters = stored("userCounters/u1");
  ASSERT_TRUE(counters) << "the counters are made when missing";
  EXPECT_EQ(counters->data.value("routesCount").toInt(), 1);
  EXPECT_EQ(counters->data.value("wallsCount").toInt(), 0);
  EXPECT_EQ(counters->data.value("wallsWeekStart").type(), docdb::ValueType::Timestamp);
  const Timestamp dayStart = counters->data.value("routesDayStart").toTimestamp();
  // The day starts at the creation time of its first route, not at midnight.
  EXPECT_EQ(dayStart, store().get(owner, route("r1"))->createTime);

  // A hidden route counts like a visible one. It is written 11 seconds after r1 and must leave the
  // start of the day where r1 put it.
  ASSERT_TRUE(create(owner, route("r2"), creation("u1", true)));
  EXPECT_EQ(field("walls/w1", "routeCount"), 2);
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 2);
  EXPECT_EQ(stored("userCounters/u1")->data.value("routesDayStart").toTimestamp(), dayStart);

  // A finished competition's boulders become routes of the wall, not of their setter's day.
  seed({Write::set(route("c1"), {{"name", "Competition: A"}, {"creatorId", "u1"}, {"sourceCompetitionId", "comp"}})});
  EXPECT_EQ(field("walls/w1", "routeCount"), 3);
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 2);
  // A change of creator would normally move a route's count to the new creator. The competition's
  // id keeps this one out, so u2 gets no counters document at all.
  seed({Write::update(route("c1"), {{"creatorId", "u2"}})});
  EXPECT_FALSE(stored("userCounters/u2")) << "nor are they moved with a new creator";

  // Handing a route over moves its count.
  ASSERT_TRUE(allowed(
      owner,
      Write::update(route("r1"), {{"creatorId", "u2"}, {"updatedBy", "u1"}, {"updatedAt", Value::serverTimestamp()}})));
  // u1 had r1 and r2 and keeps one; u2's counters are made by this handover. The wall still holds
  // r1, r2 and c1, so its 3 does not change.
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 1);
  EXPECT_EQ(field("userCounters/u2", "routesCount"), 1);
  EXPECT_EQ(field("walls/w1", "routeCount"), 3);

  // A day 24 hours old starts again with the next route.
  tick(24 * kHourSeconds);
  // The day began with r1, so this route comes more than 24 hours later. The count is set to 1 for
  // r3 instead of going from 1 to 2, and the day now starts at r3's creation.
  ASSERT_TRUE(create(owner, route("r3"), creation("u1")));
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 1);
  EXPECT_EQ(stored("userCounters/u1")->data.value("routesDayStart").toTimestamp(),
            store().get(owner, route("r3"))->createTime);
  // No client writes the counts.
  EXPECT_FALSE(allowed(owner, Write::update("userCounters/u1", {{"routesCount", 0}})));
}

// The limit runs over 24 hours from the first route of the day. Every create() brings its own
// well-spaced stamp, so the refusals come from the count and not from the rate limit.
TEST_F(RoutesRulesTest, ThirtyRoutesADay) {
  for (int i = 1; i <= kDailyRouteLimit; ++i)
    ASSERT_TRUE(create(owner, route(QStringLiteral("d%1").arg(i)), creation("u1"))) << "route " << i;
  EXPECT_EQ(field("userCounters/u1", "routesCount"), kDailyRouteLimit);
  // The refused route is never stored, so the same path d31 can be tried again below as a new
  // creation.
  EXPECT_FALSE(create(owner, route("d31"), creation("u1")));
  EXPECT_TRUE(create(other, route("o1"), creation("u2"))) << "another climber's day is their own";
  // create() moves the clock 11 seconds on before it writes.
  const Timestamp dayStart = stored("userCounters/u1")->data.value("routesDayStart").toTimestamp();
  // The loop ends 319 seconds after the first route, and the two attempts since make it 341. The
  // difference is negative, so the tick is -341 + 86'400 - 1 - 11 = 86'047 seconds. The next
  // create() adds its 11 and lands at 86'399, one second inside the day; the one after lands at
  // 86'410, outside it.
  tick((dayStart.micros - now().micros) / 1'000'000 + 24 * kHourSeconds - 1 - 11);
  EXPECT_FALSE(create(owner, route("d31"), creation("u1"))) << "a second short of a day";
  EXPECT_TRUE(create(owner, route("d31"), creation("u1")));
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 1);
}

// The stored count matters as long as its day lasts. Each climber here starts with a full count of
// 30, and the age of routesDayStart alone decides whether another route is let in.
TEST_F(RoutesRulesTest, AStaleDayCountsAsNone) {
  const Timestamp dayAgo{now().micros - 24 * kHourSeconds * 1'000'000};
  seed({Write::set("userCounters/u1",
                   {{"wallsCount", 0}, {"wallsWeekStart", dayAgo}, {"routesCount", 30}, {"routesDayStart", dayAgo}})});
  EXPECT_TRUE(create(owner, route("s1"), creation("u1")));
  // The old 30 is thrown away, not added to: the trigger has to judge the day as over just as the
  // rule did, or the count would now be 31.
  EXPECT_EQ(field("userCounters/u1", "routesCount"), 1);
  // The opposite case: the same 30 with a day begun just now, 11 seconds old by the time create()
  // writes.
  seed({Write::set("userCounters/u2",
                   {{"wallsCount", 0}, {"wallsWeekStart", now()}, {"routesCount", 30}, {"routesDayStart", now()}})});
  EXPECT_FALSE(create(other, route("s2"), creation("u2")));
  // A day that never started, like a wall's week, is over.
  seed({Write::set("userCounters/u3", {{"wallsCount", 0}, {"routesCount", 30}})});
  EXPECT_TRUE(create(coAuthor, route("s3"), creation("u3")));
  EXPECT_EQ(field("userCounters/u3", "routesCount"), 1);
  EXPECT_EQ(stored("userCounters/u3")->data.value("routesDayStart").toTimestamp(),
            store().get(coAuthor, route("s3"))->createTime);
}

// Ownership of a record is stated twice, in the document's id and in its uid, and both must be the
// caller's. Reading is open to every signed-in climber tried here.
TEST_F(RoutesRulesTest, StatisticsRecordsAreTheirClimbersOwn) {
  seedRoute(route("r1"), {{"name", "Crimp"}, {"creatorId", "u4"}, {"hidden", false}});
  const Map record{{"uid", "u1"}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 2}};
  struct Case {
    const char* name;
    const Caller* caller;
    QString id;
    Map data;
    bool allowed;
  } cases[] = {
      {"the climber's record", &owner, "u1_r1", record, true},
      {"another climber writing it", &other, "u1_r1", record, false},
      {"under another climber's id", &owner, "u2_r1", record, false},
      {"naming another climber", &owner, "u1_r2", Map{{"uid", "u2"}, {"routeId", "r2"}}, false},
      {"signed out", &signedOut, "u1_r3", record, false},
  };
  // The first case is the one that goes through, and its record u1_r1 is what the checks after the
  // loop update, find and delete.
  for (const Case& c : cases)
    EXPECT_EQ(allowed(*c.caller, Write::setMerge("userRouteStats/" + c.id, c.data)), c.allowed) << c.name;
  EXPECT_FALSE(allowed(owner, Write::update("userRouteStats/u1_r1", {{"uid", "u2"}}))) << "giving it away";
  EXPECT_TRUE(allowed(owner, Write::update("userRouteStats/u1_r1", {{"projectHidden", true}})));
  // One result, because none of the refused writes left a record of r1 behind.
  EXPECT_EQ(visible(other, Query::collection("userRouteStats").where("routeId", "==", "r1")), 1);
  EXPECT_TRUE(readable(other, "userRouteStats/u1_r1"));
  EXPECT_FALSE(readable(signedOut, "userRouteStats/u1_r1"));
  EXPECT_FALSE(allowed(other, Write::remove("userRouteStats/u1_r1")));
  // Kept to the end, as the checks before it need the record to exist.
  EXPECT_TRUE(allowed(owner, Write::remove("userRouteStats/u1_r1")));
}

// The backend's grade tallies and the outdoor records: read by signed-in climbers, written by nobody.
TEST_F(RoutesRulesTest, GradeTalliesAndOutdoorRecordsAreReadOnly) {
  seed({Write::set("gradeVotes/r1", {{"votes", Map{{"u2", 1}}}}),
        Write::set("outdoorStats/u1_p1", {{"uid", "u1"}, {"routeId", "p1"}, {"sent", true}})});
  for (const QString& path : {QStringLiteral("gradeVotes/r1"), QStringLiteral("outdoorStats/u1_p1")}) {
    EXPECT_TRUE(readable(other, path)) << path.toStdString();
    EXPECT_FALSE(readable(signedOut, path)) << path.toStdString();
    // The second path is the caller's own outdoor record, with uid u1, and the write is refused
    // all the same. Owning it gives no right to change it, unlike userRouteStats.
    EXPECT_FALSE(allowed(owner, Write::setMerge(path, {{"uid", "u1"}, {"votes", Map{{"u1", 1}}}})))
        << path.toStdString();
    EXPECT_FALSE(allowed(owner, Write::remove(path))) << path.toStdString();
  }
  EXPECT_EQ(visible(owner, Query::collection("outdoorStats").where("uid", "==", "u1")), 1);
}

// Runs the whole course of a block: who may make it, who may ask about it, what it prevents, and
// that lifting it opens the route to the co-author again.
TEST_F(RoutesRulesTest, ACoAuthorWhoLeavesAndBlocksTheCreatorIsNotAddedAgain) {
  seedRoute(route("r1"),
            {{"creatorId", "u1"}, {"hidden", false}, {"coAuthorIds", Array{"u3"}}, {"coAuthorNames", Array{"Ann"}}});
  // Exactly these three fields, with the blocker as the caller and the id put together from both
  // climbers in that order. Each refused case breaks one of these conditions.
  const Map block{{"blockerId", "u3"}, {"blockedId", "u1"}, {"createdAt", Value::serverTimestamp()}};
  struct Case {
    const char* name;
    const Caller* caller;
    QString id;
    Map data;
  } refused[] = {
      {"by the blocked", &owner, "u3_u1", block},
      {"by a third climber", &other, "u3_u1", block},
      {"under another id", &coAuthor, "u3_u2", block},
      {"an extra field", &coAuthor, "u3_u1",
       Map{{"blockerId", "u3"}, {"blockedId", "u1"}, {"createdAt", Value::serverTimestamp()}, {"note", "x"}}},
      {"a client time", &coAuthor, "u3_u1", Map{{"blockerId", "u3"}, {"blockedId", "u1"}, {"createdAt", Timestamp{1}}}},
      {"signed out", &signedOut, "u3_u1", block},
  };
  for (const Case& c : refused)
    EXPECT_FALSE(allowed(*c.caller, Write::set("coAuthorBlocks/" + c.id, c.data))) << c.name;

  // Before there is a block, both sides may ask whether there is one.
  EXPECT_TRUE(readable(owner, "coAuthorBlocks/u3_u1"));
  EXPECT_TRUE(readable(coAuthor, "coAuthorBlocks/u3_u1"));
  EXPECT_FALSE(readable(other, "coAuthorBlocks/u3_u1"));

  // Leaving the route and refusing its creator, in one batch.
  EXPECT_TRUE(allowed(coAuthor, {Write::update(route("r1"), {{"coAuthorIds", Array{}},
                                                             {"coAuthorNames", Array{}},
                                                             {"updatedAt", Value::serverTimestamp()},
                                                             {"updatedAtClientMs", 5},
                                                             {"updatedBy", "u3"}}),
                                 Write::set("coAuthorBlocks/u3_u1", block)}));
  EXPECT_TRUE(readable(owner, "coAuthorBlocks/u3_u1")) << "the co-author picker asks it as the creator";
  EXPECT_TRUE(readable(coAuthor, "coAuthorBlocks/u3_u1"));
  EXPECT_FALSE(readable(other, "coAuthorBlocks/u3_u1"));
  EXPECT_EQ(visible(other, Query::collection("coAuthorBlocks")), 0);
  // The same update is accepted further down once the block is gone, which pins this refusal on
  // the block and not on the form of the update.
  EXPECT_FALSE(
      allowed(owner, Write::update(route("r1"), {{"coAuthorIds", Array{"u3"}}, {"coAuthorNames", Array{"Ann"}}})));
  // The block is lifted by the one who made it. If the blocked climber could remove it, it would
  // not hold them back.
  EXPECT_FALSE(allowed(owner, Write::remove("coAuthorBlocks/u3_u1")));
  EXPECT_TRUE(allowed(coAuthor, Write::remove("coAuthorBlocks/u3_u1")));
  EXPECT_TRUE(
      allowed(owner, Write::update(route("r1"), {{"coAuthorIds", Array{"u3"}}, {"coAuthorNames", Array{"Ann"}}})));
}

}  // namespace
}  // namespace dorv::routes

namespace dorv::routes {
namespace {

// Stage for the comment cases: one visible route r1 of the fixture's owner on u4's wall. Route,
// wall and comment thus have different people behind them, and each one's right to delete can be
// tried apart.
class CommentRulesTest : public test::RulesFixture {
 protected:
  const Caller coAuthor = Caller::user("u3");
  const Caller wallOwner = Caller::user("u4");
  CommentRulesTest() {
    seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", wallOwner.uid}, {"routeCount", 1}}),
          Write::set("walls/w1/routes/r1", {{"name", "Crimp"}, {"creatorId", owner.uid}, {"hidden", false}})});
  }
  // The complete accepted form for a first comment. The cases vary the author and the text through
  // the parameters and replace the server time by hand.
  static Map comment(const QString& uid, const QString& text) {
    return {{"uid", uid},
            {"userName", "Eva"},
            {"userPhotoUrl", nullptr},
            {"text", text},
            {"sent", false},
            {"attempts", 0},
            {"createdAt", Value::serverTimestamp()}};
  }
  // Lies in the same document per climber as the route stamp, but under its own field, so the
  // merge does not disturb the other interval.
  static Write stamp(const QString& uid) {
    return Write::setMerge("rateLimits/" + uid, {{"comment", Value::serverTimestamp()}});
  }
  // The comment and its stamp go in one batch, as with routes. With `stamped` false the stamp is
  // left out, for the case that has to fail because of it.
  bool post(const Caller& caller, const QString& id, const Map& data, bool stamped = true) {
    const Write write = Write::set("walls/w1/routes/r1/comments/" + id, data);
    return stamped ? allowed(caller, {write, stamp(caller.uid)}) : allowed(caller, write);
  }
};

TEST_F(CommentRulesTest, ACommentIsItsAuthorsTrimmedTextOnePerFiveSecondsOfServerTime) {
  struct Case {
    const char* name;
    const Caller* caller;
    Map data;
    bool stamped;
    bool allowed;
  };
  // Built before the table because its createdAt has to be replaced: comment() puts in the
  // server's time, and this one claims a moment chosen by the client.
  Map clientTime = comment(other.uid, "x");
  clientTime.insert("createdAt", Timestamp{1});
  const Case cases[] = {
      {"the author's own", &other, comment(other.uid, "Heel hook left"), true, true},
      {"in another climber's name", &other, comment(owner.uid, "Heel hook left"), true, false},
      {"without the rate-limit stamp", &other, comment(other.uid, "Heel hook left"), false, false},
      {"an empty text", &other, comment(other.uid, ""), true, false},
      {"untrimmed", &other, comment(other.uid, " padded "), true, false},
      {"200 units", &other, comment(other.uid, QString(200, 'a')), true, true},
      {"201 units", &other, comment(other.uid, QString(201, 'a')), true, false},
      {"a time of the client's", &other, clientTime, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Longer than the five-second interval, so a refusal in the table comes from the case itself.
    // The 200 and 201 characters mark the longest text accepted and the first one refused.
    tick(6);
    EXPECT_EQ(post(*c.caller, QStringLiteral("c%1").arg(++n), c.data, c.stamped), c.allowed) << c.name;
  }
  // Two within five seconds: the second stamp comes too soon.
  tick(6);
  EXPECT_TRUE(post(other, "first", comment(other.uid, "one")));
  tick(2);
  // The refused attempt does not restart the wait. "first" is written at second 0, this one fails
  // at 2 and the retry passes at 6; counted from the failure that would be four seconds, still too
  // soon.
  EXPECT_FALSE(post(other, "second", comment(other.uid, "two")));
  tick(4);
  EXPECT_TRUE(post(other, "second", comment(other.uid, "two")));
  // Never changed; deleted by its author, the route's creator, the wall's creator, not by others.
  EXPECT_FALSE(allowed(other, Write::update("walls/w1/routes/r1/comments/first", {{"text", "edited"}})));
  // r1 lists no co-authors, so u3 has no tie to the route or the comment.
  EXPECT_FALSE(allowed(coAuthor, Write::remove("walls/w1/routes/r1/comments/first")));
  EXPECT_TRUE(allowed(other, Write::remove("walls/w1/routes/r1/comments/first")));
  // The owner wrote neither comment; this passes because r1 is theirs. The wall's creator gets a
  // third comment below to show the same right.
  EXPECT_TRUE(allowed(owner, Write::remove("walls/w1/routes/r1/comments/second")));
  tick(6);
  ASSERT_TRUE(post(other, "third", comment(other.uid, "three")));
  EXPECT_TRUE(allowed(wallOwner, Write::remove("walls/w1/routes/r1/comments/third")));
}

}  // namespace
}  // namespace dorv::routes

namespace dorv::routes {
namespace {

// What the competition migration writes for one boulder.
Map migrated(const QString& creator, const QString& comp = "comp") {
  // Differs from creation() where the rules differ: no `hidden`, no visibleSince, no revision and
  // no editor, and a createdAt that is a fixed past time where an ordinary creation needs the
  // server's. The competition's id in sourceCompetitionId is what lets such a route in.
  return Map{{"wallId", "w1"},
             {"name", "Competition: Slab"},
             {"grade", "6A"},
             {"description", nullptr},
             {"points", Array{Map{{"x", 0.25}, {"y", 0.5}, {"photoIndex", 0}}}},
             {"imageUrls", Array{}},
             {"mapX", 0.4},
             {"mapY", 0.6},
             {"customMapImageUrl", nullptr},
             {"tags", Array{}},
             {"noMatching", false},
             {"allFeet", false},
             {"campus", false},
             {"routeDate", "2026-01-01T10:00:00.000"},
             {"creatorId", creator},
             {"creatorName", "Eva"},
             {"createdAt", Timestamp{1'000'000}},
             {"sourceCompetitionId", comp}};
}

// Migration is a second way to create routes, without stamp or daily count. In exchange the rules
// ask for a finished competition, a caller from its team who is also named as the route's creator,
// the right wall and a grade from the scales.
TEST_F(RoutesRulesTest, AFinishedCompetitionsTeamMigratesItsBouldersWithoutTheDailyLimit) {
  // One competition for each state: `comp` is finished and has a co-organizer, `open` belongs to
  // the same u1 but still runs. The refusal for `open` therefore comes from its status.
  seed({Write::set("competitions/comp", {{"status", "finished"}, {"creatorId", "u1"}, {"coAuthorIds", Array{"u3"}}}),
        Write::set("competitions/open", {{"status", "running"}, {"creatorId", "u1"}})});
  struct Case {
    const char* name;
    const Caller* caller;
    Map data;
    bool allowed;
  } cases[] = {
      {"the competition's creator", &owner, migrated("u1"), true},
      {"its co-organizer", &coAuthor, migrated("u3"), true},
      {"a climber outside its team", &other, migrated("u2"), false},
      {"another author's name", &owner, migrated("u3"), false},
      {"a competition still running", &owner, migrated("u1", "open"), false},
      {"a competition that does not exist", &owner, migrated("u1", "gone"), false},
      {"signed out", &signedOut, migrated(""), false},
      {"another wall named", &owner,
       [] {
         Map d = migrated("u1");
         d.insert("wallId", "w2");
         return d;
       }(),
       false},
      {"a hidden route claimed", &owner,
       [] {
         Map d = migrated("u1");
         d.insert("hidden", true);
         return d;
       }(),
       false},
      {"a grade outside the scales", &owner,
       [] {
         Map d = migrated("u1");
         d.insert("grade", "easy");
         return d;
       }(),
       false},
  };
  int n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(allowed(*c.caller, Write::set(route(QStringLiteral("m%1").arg(++n)), c.data)), c.allowed) << c.name;

  // 401 routes in two batches without a stamp, none counted against the author's day.
  for (int batch = 0; batch < 2; ++batch) {
    QList<Write> writes;
    // 400 writes in the first batch and one in the second. The first also goes far past the 30
    // routes a climber may otherwise create in a day.
    for (int i = 0; i < (batch == 0 ? 400 : 1); ++i)
      writes.append(Write::set(route(QStringLiteral("b%1_%2").arg(batch).arg(i)), migrated("u1")));
    EXPECT_TRUE(allowed(owner, writes)) << "batch " << batch;
  }
  // 401 from the batches and the two accepted cases of the table, u1's and u3's. The refused cases
  // add nothing.
  EXPECT_EQ(field("walls/w1", "routeCount"), 403);
  EXPECT_FALSE(stored("userCounters/u1")) << "migrated routes are not of the author's day";
  // A retry of a batch overwrites what it wrote.
  EXPECT_TRUE(allowed(owner, Write::set(route("b1_0"), migrated("u1"))));
  EXPECT_EQ(field("walls/w1", "routeCount"), 403);
}

}  // namespace
}  // namespace dorv::routes
