// The notifications among the program's registered rules and triggers, with other users: only
// their user reads them, who may only set `read` and delete them; the backend writes one per
// receiver whose switch is on, never to the one who caused it, never across a block, a meetup only
// to those its rules let read it, and a large fan-out in several commits.
#include <gtest/gtest.h>

#include "features/notifications/backend/notification_fanout.h"
#include "tests/support/rules_fixture.h"

namespace dorv::notifications {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// A day in microseconds, 86'400'000'000. That is beyond 32 bits, so `LL` makes the whole product
// 64-bit.
constexpr qint64 kDay = 24LL * 3600 * 1'000'000;

// The tests seed documents and read the resulting notifications straight afterwards. The order of
// the seeds therefore matters: follows, switches and blocks have to stand before the write that is
// meant to notify.
class NotificationsBackendTest : public test::RulesFixture {
 protected:
  // The notifications of `uid` as the backend holds them.
  std::vector<docdb::Document> notificationsOf(const QString& uid) {
    // Read as the backend service, so the rule that shows notifications only to their user does
    // not hide any from the test.
    return store().runQuery(Caller::backendService(), Query::collection("users/" + uid + "/notifications")).documents;
  }
  void user(const QString& uid, const QString& name) { seed({Write::set("users/" + uid, {{"displayName", name}})}); }
  // A merge, so switches of one user add up: "wallOwner" below gets `myWallNewRoute` and later
  // `followedNewRoute`, and both stay on. A plain set would drop the first.
  void switchOn(const QString& uid, const QString& key, bool on = true) {
    seed({Write::setMerge("userPrefs/" + uid, {{"notify", Map{{key, on}}}})});
  }
  // The first argument follows the second, and the document id joins them in that order. The
  // second one is the receiver of `new_follower`; the first one hears of what the second
  // publishes.
  void follow(const QString& follower, const QString& followed) {
    seed({Write::set("follows/" + follower + "_" + followed,
                     {{"followerId", follower}, {"followedId", followed}, {"createdAt", Value::serverTimestamp()}})});
  }
  // Starts a day after the fixture's clock and expires a day after that, so it is still ahead when
  // written. `audience` matters for the "friends" visibility; the public meetup leaves it empty.
  Map meetup(const QString& owner, const QString& visibility = "public", Array audience = {}) const {
    return {{"ownerId", owner},
            {"ownerName", "Ben"},
            {"category", "gym"},
            {"place", "North wall"},
            {"date", "2023-11-15"},
            {"startsAt", Value(Timestamp::fromMicros(now().micros + kDay))},
            {"expiresAt", Value(Timestamp::fromMicros(now().micros + 2 * kDay))},
            {"visibility", visibility},
            {"audience", Value(audience)},
            {"updatedAt", Value::serverTimestamp()},
            {"v", 1},
            {"createdAt", Value::serverTimestamp()}};
  }
};

TEST_F(NotificationsBackendTest, OnlyTheUserReadsMarksReadAndDeletesNoClientCreatesOrRewrites) {
  seed({Write::set("users/u1/notifications/n1", {{"type", "new_follower"}, {"message", "x"}, {"read", false}})});
  EXPECT_TRUE(readable(owner, "users/u1/notifications/n1"));
  EXPECT_FALSE(readable(other, "users/u1/notifications/n1"));
  // The same rule seen through a query: its user gets the one notification, anyone else gets none.
  EXPECT_EQ(visible(owner, Query::collection("users/u1/notifications")), 1);
  EXPECT_EQ(visible(other, Query::collection("users/u1/notifications")), 0);
  struct Case {
    const char* name;
    const Caller* caller;
    Write write;
    bool allowed;
  };
  // Marking twice is allowed, going back to unread is not, and `read` must be a real boolean. An
  // allowed change does not carry another field along with it. The merge names only `read`, yet it
  // is refused because n3 does not exist and would be created. The user's own delete stands last,
  // so n1 is there for every case before it.
  const Case cases[] = {
      {"read true", &owner, Write::update("users/u1/notifications/n1", {{"read", true}}), true},
      {"read again", &owner, Write::update("users/u1/notifications/n1", {{"read", true}}), true},
      {"back to unread", &owner, Write::update("users/u1/notifications/n1", {{"read", false}}), false},
      {"read as text", &owner, Write::update("users/u1/notifications/n1", {{"read", "true"}}), false},
      {"another field", &owner, Write::update("users/u1/notifications/n1", {{"message", "forged"}}), false},
      {"read and another field", &owner, Write::update("users/u1/notifications/n1", {{"read", true}, {"type", "x"}}),
       false},
      {"a new one by its user", &owner, Write::set("users/u1/notifications/n2", {{"read", false}}), false},
      {"a merge that would create one", &owner, Write::setMerge("users/u1/notifications/n3", {{"read", true}}), false},
      {"another user marks", &other, Write::update("users/u1/notifications/n1", {{"read", true}}), false},
      {"another user writes one", &other, Write::set("users/u1/notifications/n4", {{"message", "hi"}}), false},
      {"another user deletes", &other, Write::remove("users/u1/notifications/n1"), false},
      {"signed out", &signedOut, Write::remove("users/u1/notifications/n1"), false},
      {"its user deletes", &owner, Write::remove("users/u1/notifications/n1"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.caller, c.write), c.allowed) << c.name;
}

TEST_F(NotificationsBackendTest, BlocksKeepTheirOwnRulesWithoutTheBroadUserRule) {
  // The user may block with just `createdAt`. The same write with an extra field `x` is refused
  // further down, so the set of fields is closed.
  EXPECT_TRUE(allowed(owner, Write::set("users/u1/blocks/u2", {{"createdAt", Value::serverTimestamp()}})));
  EXPECT_TRUE(readable(owner, "users/u1/blocks/u2"));
  EXPECT_FALSE(readable(other, "users/u1/blocks/u2"));
  // u2 may not write into u1's list, just as u2 could not read it: a blocked user neither sees nor
  // changes the block.
  EXPECT_FALSE(allowed(other, Write::set("users/u1/blocks/u3", {{"createdAt", Value::serverTimestamp()}})));
  EXPECT_FALSE(allowed(owner, Write::set("users/u1/blocks/u3", {{"createdAt", Value::serverTimestamp()}, {"x", 1}})));
  EXPECT_TRUE(allowed(owner, Write::remove("users/u1/blocks/u2")));
}

TEST_F(NotificationsBackendTest, ANewFollowerIsToldOnlyWhileTheSwitchIsOn) {
  user("u1", "Ada");
  user("u2", "Ben");
  follow("u1", "u2");
  EXPECT_TRUE(notificationsOf("u2").empty()) << "off until switched on";
  // Switching on does not make up for the follow before it: the count below is 1, and it comes
  // from u3, not from u1.
  switchOn("u2", "newFollower");
  follow("u3", "u2");
  // This follow concerns u4, so it must not show up among u2's notifications.
  follow("u1", "u4");
  // Fatal, since `front()` on an empty vector is undefined.
  ASSERT_EQ(notificationsOf("u2").size(), 1u);
  const Map data = notificationsOf("u2").front().data;
  EXPECT_EQ(data.value("type"), Value("new_follower"));
  EXPECT_EQ(data.value("fromUid"), Value("u3"));
  EXPECT_EQ(data.value("read"), Value(false));
  EXPECT_EQ(data.value("createdAt").type(), docdb::ValueType::Timestamp);
  // u3 has no user document here, so a text has to be made even without a display name.
  EXPECT_FALSE(data.value("message").toString().isEmpty());
}

TEST_F(NotificationsBackendTest, AMeetupReachesTheFollowersWhoMayReadItWithTheSwitchOn) {
  user("b", "Ben");
  // All five follow b, and each differs in one respect. "stranger" is an ordinary follower with
  // the switch on; the name fits only the friends-only meetup at the end.
  for (const char* uid : {"on", "off", "blocked", "blocker", "stranger"}) {
    follow(uid, "b");
    if (QString(uid) != "off") switchOn(uid, "followedInvite");
  }
  // With the owner's own switch on, b's empty list cannot be put down to the switch.
  switchOn("b", "followedInvite");
  // One block in each direction: b blocked the first, the second blocked b. Either is enough to
  // keep the notification from being written.
  seed({Write::set("users/b/blocks/blocked", {{"createdAt", Value::serverTimestamp()}}),
        Write::set("users/blocker/blocks/b", {{"createdAt", Value::serverTimestamp()}})});
  seed({Write::set("invites/b_0", meetup("b"))});
  EXPECT_EQ(notificationsOf("on").size(), 1u);
  for (const char* uid : {"off", "blocked", "blocker", "b"}) EXPECT_TRUE(notificationsOf(uid).empty()) << uid;
  const Map data = notificationsOf("on").front().data;
  EXPECT_EQ(data.value("type"), Value("followed_invite"));
  EXPECT_EQ(data.value("inviteId"), Value("b_0"));
  EXPECT_EQ(data.value("place"), Value("North wall"));
  EXPECT_EQ(data.value("message"), Value("Ben invites you to climb: North wall"));
  // An edit of the same meetup tells nobody again; a friends-only one reaches its audience only
  // (who the owner still follows back).
  seed({Write::update("invites/b_0", {{"place", "South"}})});
  EXPECT_EQ(notificationsOf("on").size(), 1u);
  // Now "on" and b follow each other. "stranger" still follows b without being followed back.
  follow("b", "on");
  seed({Write::set("invites/b_1", meetup("b", "friends", {Value("on"), Value("stranger")}))});
  // One from the public meetup and one from this one. The single notification of "stranger" is the
  // public one.
  EXPECT_EQ(notificationsOf("on").size(), 2u);
  EXPECT_EQ(notificationsOf("stranger").size(), 1u) << "in the audience but not followed back";
}

TEST_F(NotificationsBackendTest, ANewRouteTellsEachReceiverOnceAndALargeFanOutCommitsInParts) {
  user("u1", "Ada");
  // The wall belongs to someone other than u1, who sets the route, so its owner is a receiver and
  // not the one who caused it.
  seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "wallOwner"}})});
  switchOn("wallOwner", "myWallNewRoute");
  constexpr int kFollowers = 1'200;
  QList<Write> writes;
  for (int i = 0; i < kFollowers; ++i) {
    const QString uid = QStringLiteral("f%1").arg(i);
    writes.append(Write::set("follows/" + uid + "_u1", {{"followerId", uid}, {"followedId", "u1"}}));
    writes.append(Write::set("userPrefs/" + uid, {{"notify", Map{{"followedNewRoute", true}}}}));
    // Two writes per follower make a batch of 400 after 200 followers. With 1'200 followers the
    // sixth batch empties the list inside the loop; the `seed` after it catches a remainder if the
    // number is no longer a multiple of 200.
    if (writes.size() >= 400) {
      seed(writes);
      writes.clear();
    }
  }
  seed(writes);
  // The wall's creator follows too: one notification, of the nearer kind.
  follow("wallOwner", "u1");
  // Both switches of the wall's creator are on, so nothing but the rule of one notification per
  // receiver can hold back the second.
  switchOn("wallOwner", "followedNewRoute");
  // The write that sets off the fan-out. The wall's name is not in it, so the "North" checked
  // below has to come from the wall's document.
  seed({Write::set("walls/w1/routes/r1", {{"creatorId", "u1"}, {"name", "Roof"}, {"grade", "6b+"}})});
  int told = 0;
  for (int i = 0; i < kFollowers; ++i) told += int(notificationsOf(QStringLiteral("f%1").arg(i)).size());
  EXPECT_EQ(told, kFollowers);
  const Map first = notificationsOf("f0").front().data;
  EXPECT_EQ(first.value("type"), Value("followed_new_route"));
  EXPECT_EQ(first.value("wallName"), Value("North"));
  EXPECT_EQ(first.value("grade"), Value("6b+"));
  ASSERT_EQ(notificationsOf("wallOwner").size(), 1u);
  EXPECT_EQ(notificationsOf("wallOwner").front().data.value("type"), Value("my_wall_new_route"));
  // u1 set the route and is not told of it.
  EXPECT_TRUE(notificationsOf("u1").empty());
}

TEST_F(NotificationsBackendTest, SendsReachTheAuthorsAndThePinningFollowersByTheirSwitches) {
  user("setter", "Sam");
  user("ada", "Ada");
  // A favorite with a wall and no route pins the wall. "fan" and "hardFan" pin w1, "unpinned" does
  // not. The setter and the co-author have no stored switches, so they go by the defaults.
  seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "owner"}}),
        Write::set("walls/w1/routes/r1",
                   {{"creatorId", "setter"}, {"coAuthorIds", Array{Value("co")}}, {"name", "Roof"}, {"grade", "6b+"}}),
        Write::set("favorites/pin_fan", {{"userId", "fan"}, {"wallId", "w1"}}),
        Write::set("favorites/pin_hard", {{"userId", "hardFan"}, {"wallId", "w1"}})});
  follow("fan", "ada");
  follow("hardFan", "ada");
  follow("unpinned", "ada");
  // "unpinned" has the same switch as "fan", so the pin is the one thing that sets them apart.
  switchOn("fan", "friendFlash");
  switchOn("hardFan", "friendHard");
  switchOn("unpinned", "friendFlash");
  // One document per user on r1: a second `stat` for the same user replaces the first, as when u3
  // goes from 3 attempts to 100.
  const auto stat = [](const QString& uid, qint64 attempts, bool sent) {
    return Write::set("userRouteStats/" + uid + "_r1",
                      {{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", attempts}, {"sent", sent}});
  };
  // Sorted, so the comparisons don't depend on the order in which notifications were written.
  // Repeats are kept, which lets the tests count a type.
  const auto types = [&](const QString& uid) {
    QStringList seen;
    for (const docdb::Document& d : notificationsOf(uid)) seen.append(d.data.value("type").toString());
    seen.sort();
    return seen;
  };
  // Ada flashes it: the first send for both authors, a flash for the follower who pinned the wall.
  seed({stat("ada", 0, true)});
  // The send is both a flash and the first one, yet the author gets a single notification, the
  // first send.
  EXPECT_EQ(types("setter"), QStringList{"my_route_first_send"});
  EXPECT_EQ(types("co"), QStringList({"coauthor_added", "my_route_first_send"})) << "co-authors too";
  EXPECT_EQ(types("fan"), QStringList{"friend_sent"});
  EXPECT_TRUE(types("unpinned").isEmpty()) << "not on a pinned wall";
  EXPECT_TRUE(types("hardFan").isEmpty()) << "a flash is not a hard-fought send";
  // Another send after 3 tries: a send for the authors; 8 more (10 in all) make a milestone.
  seed({stat("u3", 3, true)});
  EXPECT_EQ(types("setter"), QStringList({"my_route_first_send", "my_route_sent"}));
  for (const docdb::Document& d : notificationsOf("co"))
    if (d.data.value("type") == Value("my_route_sent")) {
      EXPECT_EQ(d.data.value("attempts"), Value(3));
    }
  // Ada, u3 and x0 to x7 make ten senders. Exactly one milestone may exist by then, so the sends
  // before the tenth must not have made one.
  for (int i = 0; i < 8; ++i) seed({stat(QStringLiteral("x%1").arg(i), 1, true)});
  EXPECT_EQ(types("setter").count("my_route_milestone"), 1);
  // Ada logs a hard one on a second route of the wall: the follower of hard sends hears of it.
  seed({Write::set("walls/w1/routes/r2", {{"creatorId", "setter"}, {"name", "Arete"}}),
        Write::set("userRouteStats/ada_r2",
                   {{"uid", "ada"}, {"routeId", "r2"}, {"wallId", "w1"}, {"attempts", 6}, {"sent", true}})});
  // Six failed attempts count as hard, where the flash of the same climber did not.
  EXPECT_EQ(types("hardFan"), QStringList{"friend_sent"});
  // Tries passing 100 on the route: a try milestone for the authors.
  seed({stat("u3", 100, true)});
  // Before this write the route had 0 + 3 + 8 × 1 = 11 tries. Raising u3 from 3 to 100 makes it
  // 108, which passes 100 without landing on it. The six tries on r2 do not count here.
  EXPECT_EQ(types("setter").count("my_route_try_milestone"), 1);
  // Switched off, the authors hear nothing of the next send.
  switchOn("setter", "myRouteSend", false);
  // Counted after switching off, because the setter already has several notifications; only a
  // further one would show.
  const int before = int(notificationsOf("setter").size());
  seed({stat("late", 2, true)});
  EXPECT_EQ(int(notificationsOf("setter").size()), before);
}

TEST_F(NotificationsBackendTest, ACompetitionsNewOrganizersAndSpectatorsAreToldOnce) {
  user("org", "Olga");
  // Created with no co-authors, so the update below is what adds them.
  seed({Write::set("competitions/c1", {{"name", "Boulder Cup"}, {"creatorId", "org"}, {"coAuthorIds", Array{}}})});
  seed(
      {Write::update("competitions/c1", {{"coAuthorIds", Array{Value("co")}}, {"spectatorIds", Array{Value("fan")}}})});
  // Renaming leaves both lists unchanged, so nobody may be told again. The stored `compName`
  // checked below also stays "Boulder Cup", the name at the time of the notification.
  seed({Write::update("competitions/c1", {{"name", "Boulder Cup 2"}})});
  ASSERT_EQ(notificationsOf("co").size(), 1u);
  EXPECT_EQ(notificationsOf("co").front().data.value("type"), Value("comp_coauthor_added"));
  EXPECT_EQ(notificationsOf("co").front().data.value("competitionId"), Value("c1"));
  ASSERT_EQ(notificationsOf("fan").size(), 1u);
  EXPECT_EQ(notificationsOf("fan").front().data.value("type"), Value("comp_spectator_added"));
  EXPECT_EQ(notificationsOf("fan").front().data.value("compName"), Value("Boulder Cup"));
}

TEST_F(NotificationsBackendTest, DeliveringSkipsTheActorRepeatsAndSwitchedOffReceivers) {
  switchOn("a", "myRouteComment", false);
  const Map fields = {{"type", "my_route_comment"}, {"message", "x"}};
  // Of the five entries one is written. The first is the actor, the third repeats b, "a" has the
  // switch off, and "c/d" would not be a single segment in the path of a document. b has nothing
  // stored and receives by the default.
  const int written = deliver(store(), "actor",
                              {{"actor", "myRouteComment", fields},
                               {"b", "myRouteComment", fields},
                               {"b", "myRouteComment", fields},
                               {"a", "myRouteComment", fields},
                               {"c/d", "myRouteComment", fields}});
  EXPECT_EQ(written, 1);
  EXPECT_EQ(notificationsOf("b").size(), 1u);
}

}  // namespace
}  // namespace dorv::notifications
