// The access rules of the walls, their deletion requests and the favourites, judged by the server
// store with the program's registered rules and triggers: what the walls' client writes is
// allowed to whom it is meant for, the same writes by another signed-in user, a signed-out caller
// or out of their time window are refused, and hidden walls stay out of other users' reads.
#include <gtest/gtest.h>

#include "platform/docdb/error.h"
#include "tests/support/rules_fixture.h"

namespace dorv::walls {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Direction;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// These are seconds, the unit `tick` takes. Timestamps count microseconds, so arithmetic on them
// needs the further factor of 1'000'000.
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

// The helpers build well-formed data, and the tests then spoil one thing at a time, so a refusal
// can be traced to that thing. Accepted writes stay in the store and take part in the following
// steps, so the order of calls and the clock moved by `tick` matter.
class WallsRulesTest : public test::RulesFixture {
 protected:
  // The wall document the create form writes (its fields as the client's model writes them).
  Map newWall(const QString& creator, bool hidden = false) const {
    // `Timestamp{123}` stands for the device's clock. It lies far from the store's time, so a test
    // can tell whether the client's value was kept or replaced. `Value()` is null: the form sends
    // its empty fields and does not leave them out.
    Map wall{{"name", "North"},      {"description", Value()},      {"imageUrl", Value()},
             {"photoUrls", Array{}}, {"mapImageUrl", Value()},      {"openingHours", Map{}},
             {"location", Value()},  {"country", "Slovensko"},      {"creatorId", creator},
             {"creatorName", "Eva"}, {"createdAt", Timestamp{123}}, {"routeCount", 0},
             {"hidden", hidden}};
    // The rules tie this key to `hidden`: a visible wall needs it with the server's time, and a
    // hidden one must not have it.
    if (!hidden) wall.insert("visibleSince", Value::serverTimestamp());
    return wall;
  }
  // The time is filled in by the server at the commit, and the merge keeps other keys of that
  // user's document.
  Write stamp(const QString& uid) const {
    return Write::setMerge("rateLimits/" + uid, {{"wall", Value::serverTimestamp()}});
  }
  // The stamp goes to the user named as creator in the wall, not to the caller. A batch sent by
  // `other` for a wall of u1 therefore tries to stamp u1; a test that wants the caller's own stamp
  // has to add it by hand.
  QList<Write> createBatch(const QString& wallId, const Map& wall) const {
    return {Write::set("walls/" + wallId, wall), stamp(wall.value("creatorId").toString())};
  }
  // A stored wall of `creator` that became visible `visibleHoursAgo` hours ago (none: hidden),
  // with keys of an older document that an edit removes.
  Map storedWall(const QString& creator, std::optional<qint64> visibleHoursAgo = 0) const {
    // One argument decides two fields, so they cannot contradict each other: with a value the wall
    // is visible and has `visibleSince`, without one it is hidden and the key is absent. The
    // default of 0 means visible since now.
    Map wall{{"name", "North"},        {"creatorId", creator},
             {"creatorName", "Eva"},   {"createdAt", now()},
             {"routeCount", 3},        {"hidden", !visibleHoursAgo.has_value()},
             {"country", "Slovensko"}, {"wallType", "gym"},
             {"rockBio", "granite"},   {"sectors", Array{Map{{"id", "s1"}, {"name", "Cave"}}}}};
    // For 71 hours this subtracts 71 * 3600 * 1'000'000 = 255,600,000,000 microseconds from the
    // store's time. The age is written into the document, so the clock need not be moved.
    if (visibleHoursAgo) wall.insert("visibleSince", Timestamp{now().micros - *visibleHoursAgo * kHour * 1'000'000});
    return wall;
  }
  // A missing document gives an empty map, so a comparison with expected values fails as an
  // ordinary test failure instead of dereferencing nothing.
  docdb::Map serverData(const QString& path) {
    const auto d = store().get(Caller::backendService(), path);
    return d ? d->data : Map();
  }
  // Lets the tables name their callers as text. A name that is not one of the three, such as
  // "nobody", falls through to the signed-out caller, so a misspelt name in a table would silently
  // test that caller instead.
  const Caller& callerNamed(const char* who) {
    const QString name = QString::fromLatin1(who);
    if (name == "owner") return owner;
    if (name == "other") return other;
    if (name == "admin") return administrator();
    return signedOut;
  }
};

TEST_F(WallsRulesTest, ACreationCarriesItsStampAndIsCountedByTheBackend) {
  // Neither this attempt nor the ones below it up to w1 is accepted, so w0 is free each time and
  // the clock can stand still.
  EXPECT_FALSE(allowed(signedOut, createBatch("w0", newWall("u1"))));
  // The wall itself is well formed and sent by its creator; the missing stamp alone is enough for
  // a refusal.
  EXPECT_FALSE(allowed(owner, Write::set("walls/w0", newWall("u1")))) << "without the stamp";
  EXPECT_FALSE(allowed(other, createBatch("w0", newWall("u1")))) << "as somebody else";
  // The counterpart of the line above: here the stamp belongs to the caller, which leaves the
  // foreign `creatorId` as what is wrong.
  EXPECT_FALSE(allowed(other, {Write::set("walls/w0", newWall("u1")), stamp("u2")})) << "another creator, own stamp";
  // The client's own count of the wall: the counts are the backend's.
  EXPECT_FALSE(allowed(owner, createBatch("w0", newWall("u1")) << Write::setMerge(
                                  "userCounters/u1", {{"wallsCount", Value::increment(qint64(1))}})));

  // Each function spoils one key of a wall that would otherwise be accepted. The rows cover values
  // of the wrong type, missing keys, keys a client may not set, and a `hidden` flag that does not
  // agree with `visibleSince`.
  struct Case {
    const char* name;
    std::function<void(Map&)> change;
  } refused[] = {
      {"routes counted already", [](Map& w) { w["routeCount"] = 5; }},
      {"no route count", [](Map& w) { w.remove("routeCount"); }},
      {"no hidden flag", [](Map& w) { w.remove("hidden"); }},
      {"hidden as text", [](Map& w) { w["hidden"] = "false"; }},
      {"visible without visibleSince", [](Map& w) { w.remove("visibleSince"); }},
      {"visible since the device's time", [](Map& w) { w["visibleSince"] = Timestamp{123}; }},
      {"hidden with visibleSince", [](Map& w) { w["hidden"] = true; }},
      {"createdAt as text", [](Map& w) { w["createdAt"] = "2026-01-01"; }},
      {"a read-only key", [](Map& w) { w["communityImageUrl"] = "https://x/y.jpg"; }},
      {"sectors", [](Map& w) { w["sectors"] = Array{}; }},
  };
  // A new wall for each row, so the changes do not add up, and `owner` with a proper stamp as
  // sender, so the changed key is what is judged.
  for (const Case& c : refused) {
    Map wall = newWall("u1");
    c.change(wall);
    EXPECT_FALSE(allowed(owner, createBatch("w0", wall))) << c.name;
  }
  // None of the refused batches left a wall behind.
  EXPECT_FALSE(store().get(Caller::backendService(), "walls/w0"));

  // Passes without moving the clock, so the refused batches before it left no stamp either: a
  // batch is stored as a whole or not at all.
  ASSERT_TRUE(allowed(owner, createBatch("w1", newWall("u1"))));
  // The time of the commit. The server's timestamp in `visibleSince` and both window starts of the
  // new counters have to equal it exactly.
  const Timestamp created = store().get(Caller::backendService(), "walls/w1")->createTime;
  EXPECT_EQ(serverData("walls/w1").value("visibleSince"), Value(created));
  EXPECT_EQ(serverData("walls/w1").value("createdAt"), Value(Timestamp{123})) << "the device's time is kept";
  // No counters document yet: the trigger makes it whole.
  EXPECT_EQ(serverData("userCounters/u1"),
            (Map{{"wallsCount", 1}, {"wallsWeekStart", created}, {"routesCount", 0}, {"routesDayStart", created}}));

  // Thirty seconds after the stamp of w1. The attempt is refused and does not set a new stamp.
  tick(30);
  EXPECT_FALSE(allowed(owner, createBatch("w2", newWall("u1", true)))) << "within 60 s of the last stamp";
  // 30 + 31 makes 61 seconds since the last accepted creation, just past the minute.
  tick(31);
  // The stamp is due by now, so what remains wrong is that one stamp would have to cover two
  // walls.
  EXPECT_FALSE(
      allowed(owner, {Write::set("walls/w2", newWall("u1")), Write::set("walls/w3", newWall("u1")), stamp("u1")}))
      << "two walls under one stamp";
  // Succeeds in the same second as the refused pair, so that attempt did not use up the stamp.
  // This is also the accepted form of a hidden wall.
  ASSERT_TRUE(allowed(owner, createBatch("w2", newWall("u1", true))));
  EXPECT_FALSE(serverData("walls/w2").contains("visibleSince"));
  // A hidden wall counts towards the week like a visible one.
  EXPECT_EQ(serverData("userCounters/u1").value("wallsCount"), Value(2));
  EXPECT_EQ(serverData("userCounters/u1").value("wallsWeekStart"), Value(created)) << "the same week";
}

TEST_F(WallsRulesTest, ThirtyWallsAWeekTheWindowRestartingByServerTime) {
  // The start of the week, against which the ticks below add up.
  const Timestamp weekStart = now();
  // Seeding 29 walls brings the limit within one creation, without making that many walls a minute
  // apart.
  seed({Write::set(
      "userCounters/u1",
      {{"wallsCount", 29}, {"wallsWeekStart", weekStart}, {"routesCount", 0}, {"routesDayStart", weekStart}})});
  // One day into the week, well inside the window, so the creation below adds to the count of 29
  // and does not start a new one.
  tick(kDay);
  ASSERT_TRUE(allowed(owner, createBatch("w30", newWall("u1"))));
  EXPECT_EQ(serverData("userCounters/u1").value("wallsCount"), Value(30));
  tick(6 * kDay - kHour);  // 6 days and 23 hours after the week began
  EXPECT_FALSE(allowed(owner, createBatch("w31", newWall("u1")))) << "the 31st wall of the week";
  // 167 hours plus one makes 168, exactly seven days. The window counts as over at that moment, so
  // the wall refused an hour earlier is now accepted.
  tick(kHour);  // 7 days
  ASSERT_TRUE(allowed(owner, createBatch("w31", newWall("u1"))));
  // The new week starts with this creation and not at the old start plus seven days, and the wall
  // itself is the first in the new count.
  const Timestamp created = store().get(Caller::backendService(), "walls/w31")->createTime;
  EXPECT_EQ(serverData("userCounters/u1").value("wallsCount"), Value(1));
  EXPECT_EQ(serverData("userCounters/u1").value("wallsWeekStart"), Value(created));
  // The client's own reset of the week is refused like every client write of the counts.
  EXPECT_FALSE(allowed(
      owner, Write::update("userCounters/u1", {{"wallsCount", 0}, {"wallsWeekStart", Value::serverTimestamp()}})));
  // Another user's counts are their own.
  tick(61);
  EXPECT_TRUE(allowed(other, createBatch("w40", newWall("u2"))));
  // This user had no counters document, so the count begins at 1.
  EXPECT_EQ(serverData("userCounters/u2").value("wallsCount"), Value(1));
  // Still the 1 of the restarted week: the creation by u2 left this count alone.
  EXPECT_EQ(serverData("userCounters/u1").value("wallsCount"), Value(1));
}

TEST_F(WallsRulesTest, CommunityEditsByAnybodyOwnerFieldsByTheCreatorOrAnAdministrator) {
  // `stored` is laid over a visible wall of u1, and `update` is sent by `who`. The row with the
  // whole edit of another user shows that the rules compare values: the protected keys
  // `creatorId`, `createdAt` and `routeCount` may be sent if they equal what is stored. Its
  // `now()` must match the one `storedWall` stores, so moving the clock inside the loop would turn
  // it into a changed creation time.
  struct Case {
    const char* name;
    const char* who;
    Map stored;  // empty: storedWall("u1")
    Map update;
    bool allowed;
  } cases[] = {
      {"another user renames", "other", {}, {{"name", "South"}}, true},
      {"another user edits the page",
       "other",
       {},
       {{"description", "Big"},
        {"imageUrl", "https://x/a.jpg"},
        {"photoUrls", Array{"https://x/a.jpg"}},
        {"openingHours", Map{{"Pondelok", "9-21"}}},
        {"location", "Bratislava"},
        {"country", "Česko"},
        {"lat", 48.1},
        {"lng", 17.1}},
       true},
      {"the edit's removals",
       "other",
       {},
       {{"wallType", Value::deleteField()}, {"sectorName", Value::deleteField()}, {"rockBio", Value::deleteField()}},
       true},
      {"an old key set again", "other", {}, {{"wallType", "spray"}}, false},
      {"the whole edit of another user",
       "other",
       {},
       {{"name", "South"},
        {"description", Value()},
        {"imageUrl", Value()},
        {"photoUrls", Array{}},
        {"mapImageUrl", Value()},
        {"openingHours", Map{}},
        {"location", Value()},
        {"country", "Slovensko"},
        {"creatorId", "u1"},
        {"creatorName", "Eva"},
        {"createdAt", now()},
        {"routeCount", 3},
        {"wallType", Value::deleteField()},
        {"sectorName", Value::deleteField()},
        {"rockBio", Value::deleteField()}},
       true},
      {"a place set while none is", "other", {}, {{"placeId", "ChIJ1"}}, true},
      {"place photos switched off while no place is", "other", {}, {{"placeId", "none"}}, true},
      {"another user changes the place", "other", {{"placeId", "ChIJ1"}}, {{"placeId", "ChIJ2"}}, false},
      {"another user removes the place", "other", {{"placeId", "ChIJ1"}}, {{"placeId", Value::deleteField()}}, false},
      {"the creator changes the place", "owner", {{"placeId", "ChIJ1"}}, {{"placeId", "none"}}, true},
      {"a wall map added while none is", "other", {}, {{"mapImageUrl", "https://x/map.jpg"}}, true},
      {"another user replaces the wall map",
       "other",
       {{"mapImageUrl", "https://x/map.jpg"}},
       {{"mapImageUrl", "https://x/b.jpg"}},
       false},
      {"another user removes the wall map",
       "other",
       {{"mapImageUrl", "https://x/map.jpg"}},
       {{"mapImageUrl", Value()}},
       false},
      {"an administrator replaces the wall map",
       "admin",
       {{"mapImageUrl", "https://x/map.jpg"}},
       {{"mapImageUrl", "https://x/b.jpg"}},
       true},
      {"another user takes the wall", "other", {}, {{"creatorId", "u2"}}, false},
      {"another user renames the creator", "other", {}, {{"creatorName", "Mallory"}}, false},
      {"another user moves the creation time", "other", {}, {{"createdAt", Timestamp{1}}}, false},
      {"the creator renames themself", "owner", {}, {{"creatorName", "Eva K."}}, true},
      {"the creator's creation time as text", "owner", {}, {{"createdAt", "yesterday"}}, false},
      {"another user hides", "other", {}, {{"hidden", true}}, false},
      {"another user moves visibleSince", "other", {}, {{"visibleSince", Value::serverTimestamp()}}, false},
      {"another user counts routes", "other", {}, {{"routeCount", 4}}, false},
      {"the creator counts routes", "owner", {}, {{"routeCount", 4}}, false},
      {"an administrator counts routes", "admin", {}, {{"routeCount", 0}}, false},
      {"the creator sets a read-only key", "owner", {}, {{"sectors", Array{}}}, false},
      {"an administrator sets a read-only key", "admin", {}, {{"autoImageUrl", "https://x/a.jpg"}}, false},
      {"the creator adds an unknown key", "owner", {}, {{"score", 5}}, false},
      {"signed out", "nobody", {}, {{"name", "South"}}, false},
  };
  int n = 0;
  // Some fields depend on what is there already: another user may fill in `placeId` or
  // `mapImageUrl` while it is missing, but replacing or removing it is left to the creator or an
  // administrator. Deleting `sectorName`, which the stored wall does not have, is accepted too.
  for (const Case& c : cases) {
    seed({Write::remove("rateLimits/u2")});  // each case apart from the spacing of one climber's edits
    // Each row gets a wall of its own, so an accepted edit cannot change the starting point of the
    // next row.
    const QString path = QStringLiteral("walls/e%1").arg(++n);
    Map stored = storedWall("u1");
    // A key from the row replaces the default or is added to it; a row with an empty map keeps the
    // plain wall.
    for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) stored.insert(it.key(), it.value());
    seed({Write::set(path, stored)});
    // Compares the outcome with the expectation in both directions, so a rule that became too
    // strict fails here just as one that became too loose.
    EXPECT_EQ(allowed(callerNamed(c.who), Write::update(path, c.update)), c.allowed) << c.name;
  }
}

TEST_F(WallsRulesTest, HidingWithin72HoursOfPublishingPublishingAnyTime) {
  // Hiding sends the flag alone and leaves `visibleSince` in place; one of the rows shows that
  // moving it at the same time is refused.
  const Map hide{{"hidden", true}};
  // Publishing needs both keys in one update. With the flag alone, or with a time from the device,
  // it is refused.
  const Map publish{{"hidden", false}, {"visibleSince", Value::serverTimestamp()}};
  // The rows at 71 and 73 hours stand on either side of the creator's 72-hour limit. The
  // administrator hides at 73 hours, so the limit does not hold for them.
  struct Case {
    const char* name;
    const char* who;
    std::optional<qint64> visibleHoursAgo;  // none: a hidden wall
    Map update;
    bool allowed;
  } cases[] = {
      {"the creator hides after 71 h", "owner", 71, hide, true},
      {"the creator hides after 73 h", "owner", 73, hide, false},
      {"another user hides after 1 h", "other", 1, hide, false},
      {"an administrator hides after 73 h", "admin", 73, hide, true},
      {"hiding moves visibleSince", "owner", 1, {{"hidden", true}, {"visibleSince", Value::serverTimestamp()}}, false},
      {"the creator publishes", "owner", std::nullopt, publish, true},
      {"an administrator publishes", "admin", std::nullopt, publish, true},
      {"another user publishes", "other", std::nullopt, publish, false},
      {"publishing without visibleSince", "owner", std::nullopt, {{"hidden", false}}, false},
      {"publishing with the device's time",
       "owner",
       std::nullopt,
       {{"hidden", false}, {"visibleSince", Timestamp{5}}},
       false},
      // Publishing a visible wall again would reopen its window for hiding.
      {"the creator publishes a visible wall again", "owner", 73, publish, false},
      {"hidden as text", "owner", 1, {{"hidden", "true"}}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = QStringLiteral("walls/h%1").arg(++n);
    const Caller& caller = callerNamed(c.who);
    // The wall's age is written into its `visibleSince`, so the clock stays put and the rows do
    // not influence each other.
    seed({Write::set(path, storedWall("u1", c.visibleHoursAgo))});
    EXPECT_EQ(allowed(caller, Write::update(path, c.update)), c.allowed) << c.name;
  }
  // A published wall was stamped with the commit's time.
  const auto published = store().get(Caller::backendService(), "walls/h6");
  // h6 is the wall of the sixth row, the first publishing one. The number depends on the order of
  // the table: a row inserted before it would make this check look at a different wall.
  EXPECT_EQ(published->data.value("visibleSince"), Value(published->updateTime));
}

TEST_F(WallsRulesTest, DeletingWithin72HoursOfTheCreationOrWhileHidden) {
  // The limit differs from the one for hiding: what counts is the time since the server stored the
  // wall. The creator may delete up to 72 hours after that, or at a later time while the wall is
  // hidden, as the row with 200 hours shows.
  struct Case {
    const char* name;
    const char* who;
    bool hidden;
    qint64 hoursOld;  // since the server stored the wall
    bool allowed;
  } cases[] = {
      {"the creator after 71 h", "owner", false, 71, true},
      {"the creator after 73 h", "owner", false, 73, false},
      {"the creator, hidden, after 200 h", "owner", true, 200, true},
      {"another user after 1 h", "other", false, 1, false},
      {"another user, hidden", "other", true, 1, false},
      {"an administrator after 73 h", "admin", false, 73, true},
      {"signed out", "nobody", true, 1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = QStringLiteral("walls/d%1").arg(++n);
    const Caller& caller = callerNamed(c.who);
    // The explicit `optional` gives both branches of the conditional one type. A value of 0 makes
    // the wall visible from the moment it is seeded.
    seed({Write::set(path, storedWall("u1", c.hidden ? std::nullopt : std::optional<qint64>(0)))});
    // Really moves the clock, unlike the test for hiding, because the age here comes from the time
    // the server stored the document and that cannot be written as a field. Each wall is seeded
    // just before its own tick, so the ages of earlier rows do not add to it.
    tick(c.hoursOld * kHour);
    // The stored creation time is the device's, which says the wall is new: the server's counts.
    seed({Write::update(path, {{"createdAt", now()}})});
    // With `createdAt` just moved to the present, the creator's row at 73 hours would pass if that
    // field were used; it has to be refused.
    EXPECT_EQ(allowed(caller, Write::remove(path)), c.allowed) << c.name;
  }
}

TEST_F(WallsRulesTest, HiddenWallsAreLeftOutOfOtherUsersReadsBeforeLimitsAndCounts) {
  const Caller& admin = administrator();
  // The hidden walls have the most routes, so that they come first in the walls' order.
  QList<Write> walls;
  // The hidden walls get the route counts 100 to 102 and the visible ones 0 to 2, so in descending
  // order the three hidden walls fill the first three places.
  for (int i = 0; i < 3; ++i) {
    Map hidden = storedWall("u1", std::nullopt);
    hidden["routeCount"] = 100 + i;
    walls << Write::set(QStringLiteral("walls/hidden%1").arg(i), hidden);
    Map visible = storedWall("u1");
    visible["routeCount"] = i;
    walls << Write::set(QStringLiteral("walls/visible%1").arg(i), visible);
  }
  seed(walls);
  // The same query is put to each caller; the differences in the results below come from the
  // reader alone.
  const Query all = Query::collection("walls").orderBy("routeCount", Direction::Descending);
  EXPECT_EQ(visible(other, all), 3);
  EXPECT_EQ(visible(owner, all), 6);
  EXPECT_EQ(visible(admin, all), 6);
  EXPECT_EQ(visible(signedOut, all), 0);
  // With the limit applied before the filter, the first two would be hidden2 and hidden1, and this
  // user would get an empty page. Two results mean that the limit counts readable walls.
  const auto firstTwo = store().runQuery(other, all.limit(2)).documents;
  ASSERT_EQ(firstTwo.size(), 2u);
  // The visible walls with the most routes: visible2 with 2, then visible1 with 1.
  EXPECT_EQ(firstTwo[0].path, "walls/visible2");
  EXPECT_EQ(firstTwo[1].path, "walls/visible1");
  EXPECT_EQ(visible(owner, all.limit(2)), 2);
  // The owner's first place goes to hidden2 with its 102 routes, so the order really does put
  // hidden walls first for those who may see them.
  EXPECT_EQ(store().runQuery(owner, all.limit(1)).documents.at(0).path, "walls/hidden2");
  // A count follows the same filter as a query, so its number does not give away that hidden walls
  // exist.
  EXPECT_EQ(store().count(other, all), 3);
  EXPECT_EQ(store().count(owner, all), 6);
  // All six walls belong to u1 and match this condition, yet the other user gets 3. Asking for a
  // particular creator does not uncover the hidden ones.
  EXPECT_EQ(store().count(other, Query::collection("walls").where("creatorId", "==", "u1")), 3);

  EXPECT_TRUE(readable(other, "walls/visible0"));
  EXPECT_FALSE(readable(signedOut, "walls/visible0"));
  EXPECT_TRUE(readable(owner, "walls/hidden0"));
  EXPECT_TRUE(readable(admin, "walls/hidden0"));
  // A get by id of a hidden wall is refused, never answered "not found".
  try {
    // Expected to throw, so the line after it is reached when the read was let through. The
    // handler then checks that the error is the refusal.
    store().get(other, "walls/hidden0");
    ADD_FAILURE() << "another user read a hidden wall";
  } catch (const docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), docdb::ErrorCode::PermissionDenied);
  }
  // A wall that does not exist is "not found" to everybody signed in.
  EXPECT_TRUE(readable(other, "walls/none"));
  // The read is permitted and comes back empty, which is a different answer from the refusal for a
  // hidden wall above.
  EXPECT_FALSE(store().get(other, "walls/none"));
}

TEST_F(WallsRulesTest, DeletionRequestsByTheCreatorReadByTheRequesterAndAdministrators) {
  const Caller& admin = administrator();
  // The second wall belongs to u2 and serves a later check, where u1 asks for the deletion of a
  // wall that is not theirs.
  seed({Write::set("walls/w1", storedWall("u1")), Write::set("walls/w2", storedWall("u2"))});
  // A complete request for w1; with "u1" as the requester it is in the accepted form. The tables
  // copy it and change one key at a time.
  const auto request = [](const QString& requester) {
    return Map{{"wallId", "w1"},
               {"wallName", "North"},
               {"requesterId", requester},
               {"requesterName", "Eva"},
               {"reason", "Closed down"},
               {"status", "pending"},
               {"createdAt", Value::serverTimestamp()}};
  };
  // All rows write to the same id. The single accepted one comes last, so the refused ones are
  // judged while no request is stored and the checks after the loop find one.
  struct Case {
    const char* name;
    const char* who;
    Map data;
    bool allowed;
  } writes[] = {
      {"another user as themself", "other", request("u2"), false},
      {"another user in the creator's name", "other", request("u1"), false},
      {"the creator in another's name", "owner", request("u2"), false},
      {"a reason of 501 characters", "owner",
       [&] {
         // One character above the limit; the last row of the table has exactly 500 and is
         // accepted.
         Map m = request("u1");
         m["reason"] = QString(501, QLatin1Char('x'));
         return m;
       }(),
       false},
      {"already rejected", "owner",
       [&] {
         // A request has to begin as pending: the requester cannot enter a decision on it.
         Map m = request("u1");
         m["status"] = "rejected";
         return m;
       }(),
       false},
      {"the device's time", "owner",
       [&] {
         Map m = request("u1");
         m["createdAt"] = Timestamp{1};
         return m;
       }(),
       false},
      {"an extra key", "owner",
       [&] {
         Map m = request("u1");
         m["priority"] = 1;
         return m;
       }(),
       false},
      {"no reason", "owner",
       [&] {
         // Leaving the reason out is refused, so the key is required and not just limited in
         // length.
         Map m = request("u1");
         m.remove("reason");
         return m;
       }(),
       false},
      {"signed out", "nobody", request(""), false},
      {"a reason of 500 characters", "owner",
       [&] {
         Map m = request("u1");
         m["reason"] = QString(500, QLatin1Char('x'));
         return m;
       }(),
       true},
  };
  // Nothing is stored yet, and the two callers already get different answers: the wall's creator
  // may look and finds nothing, while another user is refused.
  EXPECT_TRUE(readable(owner, "deleteRequests/w1")) << "the creator learns there is none";
  EXPECT_FALSE(readable(other, "deleteRequests/w1"));
  for (const Case& c : writes)
    EXPECT_EQ(allowed(callerNamed(c.who), Write::set("deleteRequests/w1", c.data)), c.allowed) << c.name;
  EXPECT_FALSE(allowed(other, Write::set("deleteRequests/w1", request("u2")))) << "replacing another's request";
  // The wall id in the data matches the id of the document and the requester is the caller, so
  // what is left to refuse is that w2 belongs to somebody else.
  EXPECT_FALSE(allowed(owner, Write::set("deleteRequests/w2",
                                         [&] {
                                           Map m = request("u1");
                                           m["wallId"] = "w2";
                                           return m;
                                         }())))
      << "a request for another user's wall";
  EXPECT_TRUE(readable(owner, "deleteRequests/w1"));
  EXPECT_TRUE(readable(admin, "deleteRequests/w1"));
  EXPECT_FALSE(readable(other, "deleteRequests/w1"));
  EXPECT_FALSE(readable(signedOut, "deleteRequests/w1"));
  // The list leaves out what the user may not read, while a read of the single request, two lines
  // up for this kind of caller, is refused.
  EXPECT_EQ(visible(other, Query::collection("deleteRequests")), 0);
  EXPECT_EQ(visible(admin, Query::collection("deleteRequests")), 1);
  EXPECT_FALSE(allowed(other, Write::remove("deleteRequests/w1")));
  // The requester can withdraw their own request. This also clears the id for the next step.
  EXPECT_TRUE(allowed(owner, Write::remove("deleteRequests/w1")));
  // Asked for again after the withdrawal, so that the administrator below has a request to remove.
  ASSERT_TRUE(allowed(owner, Write::set("deleteRequests/w1", request("u1"))));
  EXPECT_TRUE(allowed(admin, Write::remove("deleteRequests/w1")));
}

TEST_F(WallsRulesTest, FavouritesAreSetAndRemovedByTheirOwnerInTheirForm) {
  // The image address is null here, which is an accepted value. Text and a number are tried
  // separately near the end of the test.
  const Map wallFavorite{{"userId", "u1"},
                         {"wallId", "w1"},
                         {"wallName", "North"},
                         {"wallImageUrl", Value()},
                         {"createdAt", Value::serverTimestamp()}};
  // Also names the wall of the route, but the id is built from `routeId`, as the table of
  // collections below says.
  const Map routeFavorite{{"userId", "u1"},
                          {"routeId", "r1"},
                          {"wallId", "w1"},
                          {"routeName", "Crimp"},
                          {"createdAt", Value::serverTimestamp()}};
  // The two collections follow the same rules for id, owner and form, so one set of cases runs
  // over both. `valid` is a document that u1 may store.
  struct Collection {
    const char* name;
    Map valid;
    const char* target;  // the key whose value follows the uid in the id
  } collections[] = {{"favorites", wallFavorite, "wallId"}, {"routeFavorites", routeFavorite, "routeId"}};
  for (const Collection& c : collections) {
    // The case names are the same for both collections; the trace adds to a failure message which
    // of them was being tested.
    SCOPED_TRACE(c.name);
    const QString collection = QString::fromLatin1(c.name);
    const QString target = QString::fromLatin1(c.target);
    const auto at = [&](const QString& id) { return collection + QLatin1Char('/') + id; };
    // Returns a copy with one key replaced or added, so `c.valid` stays intact for the other
    // cases.
    const auto with = [&](const char* key, const Value& value) {
      Map m = c.valid;
      m[QString::fromLatin1(key)] = value;
      return m;
    };
    // The id has to be the owner's uid, an underscore and the target: "u1_w1" for the wall and
    // "u1_r1" for the route. An id such as "u1x_w1" shows that a uid which merely begins like the
    // owner's does not count, and "u1_x9" that the target must match the data.
    struct Case {
      const char* name;
      const Caller* caller;
      QString id;
      Map data;
      bool allowed;
    } cases[] = {
        {"another user squats the owner's id as themself", &other, "u1_" + c.valid.value(target).toString(),
         with("userId", "u2"), false},
        {"another user squats the owner's id", &other, "u1_" + c.valid.value(target).toString(), c.valid, false},
        {"an id without its owner", &owner, c.valid.value(target).toString(), c.valid, false},
        {"an id of another target", &owner, "u1_x9", c.valid, false},
        {"an id of a uid beginning like the owner's", &owner, "u1x_" + c.valid.value(target).toString(), c.valid,
         false},
        {"the device's time", &owner, "u1_" + c.valid.value(target).toString(), with("createdAt", Timestamp{1}), false},
        {"an extra key", &owner, "u1_" + c.valid.value(target).toString(), with("note", "x"), false},
        {"a number for a name", &owner, "u1_" + c.valid.value(target).toString(),
         with(collection == "favorites" ? "wallName" : "routeName", 5), false},
        {"signed out", &signedOut, "u1_" + c.valid.value(target).toString(), c.valid, false},
        {"the owner", &owner, "u1_" + c.valid.value(target).toString(), c.valid, true},
        {"the owner again (replaced)", &owner, "u1_" + c.valid.value(target).toString(), c.valid, true},
    };
    // The refused cases come before the accepted ones, so the id is still free when others try to
    // take it. The last row then writes over the favourite stored by the row before it.
    for (const Case& k : cases) EXPECT_EQ(allowed(*k.caller, Write::set(at(k.id), k.data)), k.allowed) << k.name;
    const QString mine = at("u1_" + c.valid.value(target).toString());
    EXPECT_TRUE(readable(owner, mine));
    EXPECT_FALSE(readable(signedOut, mine));
    // Tried before the owner's own removal, so there is still a document for the other user to be
    // refused on.
    EXPECT_FALSE(allowed(other, Write::remove(mine)));
    EXPECT_TRUE(allowed(owner, Write::remove(mine)));
  }
  // The image address as text: together with the null in `wallFavorite` this covers both accepted
  // forms.
  EXPECT_TRUE(allowed(owner, Write::set("favorites/u1_w2", Map{{"userId", "u1"},
                                                               {"wallId", "w2"},
                                                               {"wallName", "East"},
                                                               {"wallImageUrl", "https://x/a.jpg"},
                                                               {"createdAt", Value::serverTimestamp()}})));
  // Id and owner are right, so the number as an image address is what gets this refused.
  EXPECT_FALSE(allowed(owner, Write::set("favorites/u1_w3", Map{{"userId", "u1"},
                                                                {"wallId", "w3"},
                                                                {"wallName", "East"},
                                                                {"wallImageUrl", 5},
                                                                {"createdAt", Value::serverTimestamp()}})));
  // An older favourite under another id is still its owner's to remove (account deletion, the
  // orphan clean-up), never another user's.
  seed({Write::set("favorites/legacy", {{"userId", "u1"}, {"wallId", "w1"}}),
        Write::set("routeFavorites/legacy", {{"userId", "u1"}, {"routeId", "r1"}})});
  EXPECT_FALSE(allowed(other, Write::remove("favorites/legacy")));
  // The id does not contain the owner's uid, so for a removal the stored `userId` decides.
  EXPECT_TRUE(allowed(owner, Write::remove("favorites/legacy")));
  EXPECT_FALSE(allowed(other, Write::remove("routeFavorites/legacy")));
  EXPECT_TRUE(allowed(owner, Write::remove("routeFavorites/legacy")));
}

TEST_F(WallsRulesTest, TheRoutesFavouritesAreTheOwnersTheWallsCountedByEverybody) {
  // Three users have pinned w1 and one of them also w2, so a count for w1 must reach across users
  // and still leave out the fourth pin.
  seed({Write::set("favorites/u1_w1", {{"userId", "u1"}, {"wallId", "w1"}}),
        Write::set("favorites/u2_w1", {{"userId", "u2"}, {"wallId", "w1"}}),
        Write::set("favorites/u3_w1", {{"userId", "u3"}, {"wallId", "w1"}}),
        Write::set("favorites/u3_w2", {{"userId", "u3"}, {"wallId", "w2"}}),
        Write::set("routeFavorites/u1_r1", {{"userId", "u1"}, {"routeId", "r1"}, {"wallId", "w1"}})});
  const Query pins = Query::collection("favorites").where("wallId", "==", "w1");
  // `other` owns one of the three pins and gets the full number: favourites of walls can be
  // counted across users.
  EXPECT_EQ(store().count(other, pins), 3);
  // Refers to the query that ran last, so this has to stay directly after the count. It checks
  // that the count was made by the database and not by loading the pins.
  EXPECT_TRUE(store().lastQueryStats().countInSql);
  EXPECT_TRUE(queryRefused(signedOut, pins)) << "signed out, the pins are not counted but refused";
  EXPECT_EQ(visible(owner, Query::collection("favorites").where("userId", "==", "u1")), 1);

  const Query routes = Query::collection("routeFavorites").where("userId", "==", "u1");
  EXPECT_EQ(visible(owner, routes), 1);
  // The query for somebody else's route favourites comes back empty, unlike the count of wall
  // favourites above.
  EXPECT_EQ(visible(other, routes), 0);
  EXPECT_FALSE(readable(other, "routeFavorites/u1_r1"));
  // For a document that does not exist there is no `userId` to compare, so the id decides: "u2_r1"
  // is in this user's own range.
  EXPECT_TRUE(readable(other, "routeFavorites/u2_r1")) << "their own, not there yet";
  // Also missing from the store, but its id belongs to u1, so the answer is a refusal and does not
  // tell whether the favourite exists.
  EXPECT_FALSE(readable(other, "routeFavorites/u1_r2"));
}

TEST_F(WallsRulesTest, WallFilesAreAddedByAnybodyRemovedByTheUploaderTheWallsOwnerOrTheRoutesCreator) {
  using platform::backend::files::StorageOp;
  // A third user who created route r1 but not the wall, which keeps the rights of a route's
  // creator apart from those of the wall's owner.
  const Caller setter = Caller::user("u3");
  const Caller& admin = administrator();
  // The rules need both documents: the wall for its creator, and the route for the creator of the
  // files in its folder. Route r2 and the wall "gone" are left out on purpose and used in the
  // table.
  seed({Write::set("walls/w1", storedWall("u1")), Write::set("walls/w1/routes/r1", {{"creatorId", "u3"}})});
  // An upload to a path that already has an uploader is a replacement and is judged like a
  // removal: u2 may add a new photo, but may not overwrite the cover that u1 uploaded. The rights
  // of a route's creator end at the folder of that route, so u3 may remove a file under r1 but not
  // under r2 and not the wall's cover.
  struct Case {
    const char* name;
    const Caller* caller;
    StorageOp op;
    QString path;
    std::optional<QString> uploader;  // none: nothing stored there yet
    bool allowed;
  } cases[] = {
      {"another user adds a photo", &other, StorageOp::Upload, "walls/w1/gallery/u2_1_0.jpg", std::nullopt, true},
      {"a photo of a wall not created yet", &owner, StorageOp::Upload, "walls/new/cover.jpg", std::nullopt, true},
      {"signed out", &signedOut, StorageOp::Upload, "walls/w1/gallery/x.jpg", std::nullopt, false},
      {"the wall's folder itself", &owner, StorageOp::Upload, "walls/w1", std::nullopt, false},
      {"the uploader removes theirs", &other, StorageOp::Delete, "walls/w1/gallery/u2_1_0.jpg", "u2", true},
      {"another user removes the creator's", &other, StorageOp::Delete, "walls/w1/cover.jpg", "u1", false},
      {"another user replaces the creator's", &other, StorageOp::Upload, "walls/w1/cover.jpg", "u1", false},
      {"the creator removes another's", &owner, StorageOp::Delete, "walls/w1/gallery/u2_1_0.jpg", "u2", true},
      {"the creator replaces another's", &owner, StorageOp::Upload, "walls/w1/map.jpg", "u2", true},
      {"an administrator removes one", &admin, StorageOp::Delete, "walls/w1/cover.jpg", "u1", true},
      {"an unknown uploader's, by another user", &other, StorageOp::Delete, "walls/w1/cover.jpg", "", false},
      {"an unknown uploader's, by the creator", &owner, StorageOp::Delete, "walls/w1/cover.jpg", "", true},
      {"the route's creator in its folder", &setter, StorageOp::Delete, "walls/w1/routes/r1/a.jpg", "u2", true},
      {"the route's creator outside it", &setter, StorageOp::Delete, "walls/w1/cover.jpg", "u2", false},
      {"another user in the route's folder", &other, StorageOp::Delete, "walls/w1/routes/r1/a.jpg", "u3", false},
      {"the route's creator, another route", &setter, StorageOp::Delete, "walls/w1/routes/r2/a.jpg", "u2", false},
      {"a missing wall's file, by another user", &other, StorageOp::Delete, "walls/gone/cover.jpg", "u1", false},
      // The template photo folder has rules of its own: JPEGs only, never replaced or deleted.
      {"a file of the template folder", &other, StorageOp::Upload, "walls/w1/generator/t.json", std::nullopt, false},
      {"the uploader's template file", &other, StorageOp::Delete, "walls/w1/generator/t.json", "u2", false},
      {"the creator removes another's template", &owner, StorageOp::Delete, "walls/w1/generator/t.json", "u2", false},
  };
  // The uploader is handed over with each row, so the same path can appear with different
  // uploaders, and the rows do not depend on files stored by earlier ones.
  for (const Case& c : cases) EXPECT_EQ(mayStore(*c.caller, c.op, c.path, c.uploader), c.allowed) << c.name;
}

}  // namespace
}  // namespace dorv::walls
