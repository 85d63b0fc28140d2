// The rules of meetups, bans, audit records and contact clicks among the program's registered
// rules, each judged with another user: what the application writes is allowed, what a client
// could forge is refused, and every meetup is read only by those it is meant for.
#include <gtest/gtest.h>

#include "platform/backend/files/storage_rules.h"
#include "tests/support/rules_fixture.h"

namespace dorv::invites {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::files::StorageOp;

constexpr qint64 kDay = 24LL * 3600 * 1'000'000;

class InvitesRulesTest : public test::RulesFixture {
 protected:
  // A meetup as the application creates it, a day ahead of the fixture's clock.
  Map meetup(const QString& owner, const QString& visibility = "public", Array audience = {}) const {
    return {{"ownerId", owner},
            {"ownerName", "Ada"},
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
  static Map with(Map data, const QString& key, const Value& value) {
    if (value.type() == docdb::ValueType::Null)
      data.remove(key);
    else
      data.insert(key, value);
    return data;
  }
  static Write stamp(const QString& uid, const QString& action = "invite") {
    return Write::setMerge("rateLimits/" + uid, {{action, Value::serverTimestamp()}});
  }
  // A stored meetup, as the backend writes it (times resolved).
  void stored(const QString& id, const QString& owner, qint64 expiresIn, const QString& visibility = "public",
              Array audience = {}) {
    Map data = meetup(owner, visibility, audience);
    data.insert("expiresAt", Value(Timestamp::fromMicros(now().micros + expiresIn)));
    data.insert("createdAt", Value(Timestamp::fromMicros(now().micros - kDay)));
    data.insert("updatedAt", Value(Timestamp::fromMicros(now().micros - kDay)));
    seed({Write::set("invites/" + id, data)});
  }
};

TEST_F(InvitesRulesTest, AMeetupIsCreatedOnlyInTheOwnersSlotsWithItsStampAndItsFields) {
  Array many;
  for (int i = 0; i < 1001; ++i) many.append(QString("f%1").arg(i));
  struct Case {
    const char* name;
    const Caller* caller;
    QList<Write> writes;
    bool allowed;
  };
  const Case cases[] = {
      {"without a stamp", &owner, {Write::set("invites/u1_0", meetup("u1"))}, false},
      {"slot 5", &owner, {Write::set("invites/u1_5", meetup("u1")), stamp("u1")}, false},
      {"a slot that is no number", &owner, {Write::set("invites/u1_a", meetup("u1")), stamp("u1")}, false},
      {"another user's slot", &other, {Write::set("invites/u1_0", meetup("u1")), stamp("u2")}, false},
      {"another user's slot with one's own id inside",
       &other,
       {Write::set("invites/u1_0", meetup("u2")), stamp("u2")},
       false},
      {"an owner other than the caller", &owner, {Write::set("invites/u1_0", meetup("u2")), stamp("u1")}, false},
      {"1001 in the audience", &owner, {Write::set("invites/u1_0", meetup("u1", "friends", many)), stamp("u1")}, false},
      {"a key of its own", &owner, {Write::set("invites/u1_0", with(meetup("u1"), "boost", 1)), stamp("u1")}, false},
      {"a place past 120 units",
       &owner,
       {Write::set("invites/u1_0", with(meetup("u1"), "place", QString(121, 'p'))), stamp("u1")},
       false},
      {"a client's creation time",
       &owner,
       {Write::set("invites/u1_0", with(meetup("u1"), "createdAt", Value(Timestamp{now().micros - 1'000'000}))),
        stamp("u1")},
       false},
      {"a photo in another user's folder",
       &owner,
       {Write::set("invites/u1_0", with(with(meetup("u1"), "photoPath", "invites/u2/1.jpg"), "photoUrl",
                                        "https://files.example.org/1")),
        stamp("u1")},
       false},
      {"two meetups under one stamp",
       &owner,
       {Write::set("invites/u1_0", meetup("u1")), Write::set("invites/u1_1", meetup("u1")), stamp("u1")},
       false},
      {"signed out", &signedOut, {Write::set("invites/u1_0", meetup("u1")), stamp("u1")}, false},
      {"the owner's meetup with its stamp",
       &owner,
       {Write::set("invites/u1_0", with(with(meetup("u1"), "photoPath", "invites/u1/1.jpg"), "photoUrl",
                                        "https://files.example.org/1")),
        stamp("u1")},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.caller, c.writes), c.allowed) << c.name;
  tick(10);
  EXPECT_FALSE(allowed(owner, {Write::set("invites/u1_1", meetup("u1")), stamp("u1")})) << "within 30 s of the last";
  tick(21);
  EXPECT_TRUE(allowed(owner, {Write::set("invites/u1_1", meetup("u1", "friends", {"u2"})), stamp("u1")}));
}

TEST_F(InvitesRulesTest, ACreationNeverReplacesAnActiveMeetupAndAnUpdateKeepsItsCreation) {
  stored("u1_0", "u1", kDay);
  stored("u1_2", "u1", -kDay);
  EXPECT_FALSE(allowed(owner, {Write::set("invites/u1_0", meetup("u1")), stamp("u1")})) << "an active meetup";
  EXPECT_FALSE(allowed(owner, Write::set("invites/u1_2", meetup("u1")))) << "an expired one, but no stamp";
  EXPECT_TRUE(allowed(owner, {Write::set("invites/u1_2", meetup("u1")), stamp("u1")})) << "an expired one";
  // An update names the commit in `updatedAt` and leaves `createdAt` alone.
  const Map edit{{"place", "South wall"}, {"updatedAt", Value::serverTimestamp()}};
  EXPECT_TRUE(allowed(owner, Write::update("invites/u1_0", edit)));
  EXPECT_FALSE(allowed(owner, Write::update("invites/u1_0", {{"place", "South"}}))) << "without its time";
  EXPECT_FALSE(
      allowed(owner, Write::update("invites/u1_0", with(edit, "createdAt", Value(Timestamp{now().micros - 1})))));
  EXPECT_FALSE(allowed(owner, Write::update("invites/u1_0", with(edit, "ownerId", "u2"))));
  EXPECT_FALSE(allowed(other, Write::update("invites/u1_0", edit)));
  EXPECT_FALSE(allowed(owner, Write::update("invites/u1_0", with(edit, "text", QString(501, 't')))));
  // The owner or an administrator deletes it; nobody else does.
  EXPECT_FALSE(allowed(other, Write::remove("invites/u1_0")));
  EXPECT_TRUE(allowed(administrator(), Write::remove("invites/u1_0")));
  EXPECT_TRUE(allowed(owner, Write::remove("invites/u1_2")));
}

TEST_F(InvitesRulesTest, ABannedOwnerWritesNoMeetupButMayDeleteOne) {
  stored("u1_0", "u1", kDay);
  seed({Write::set("inviteBans/u1", {{"bannedBy", "admin"}, {"createdAt", Value(now())}})});
  EXPECT_FALSE(allowed(owner, {Write::set("invites/u1_1", meetup("u1")), stamp("u1")}));
  EXPECT_FALSE(
      allowed(owner, Write::update("invites/u1_0", {{"place", "x"}, {"updatedAt", Value::serverTimestamp()}})));
  EXPECT_TRUE(readable(owner, "inviteBans/u1"));
  EXPECT_FALSE(readable(other, "inviteBans/u1"));
  EXPECT_TRUE(allowed(owner, Write::remove("invites/u1_0"))) << "an account deletion removes them";
  EXPECT_TRUE(allowed(other, {Write::set("invites/u2_0", meetup("u2")), stamp("u2")})) << "others are not banned";
}

TEST_F(InvitesRulesTest, BansAndAuditRecordsAreWrittenByAdministratorsOnly) {
  const Map ban{{"bannedBy", "admin"}, {"createdAt", Value::serverTimestamp()}, {"displayName", "Ben"}};
  const Map audit{{"action", "invite.ban"},
                  {"actorUid", "admin"},
                  {"targetUid", "u2"},
                  {"details", "Ben"},
                  {"createdAt", Value::serverTimestamp()}};
  EXPECT_FALSE(allowed(owner, Write::set("inviteBans/u2", with(ban, "bannedBy", "u1"))));
  EXPECT_FALSE(allowed(owner, Write::set("adminAudit/a1", with(audit, "actorUid", "u1"))));
  EXPECT_FALSE(allowed(other, Write::remove("inviteBans/u2")));
  const Caller& admin = administrator();
  EXPECT_FALSE(allowed(admin, Write::set("inviteBans/u2", with(ban, "bannedBy", "u1")))) << "in another's name";
  EXPECT_FALSE(allowed(admin, Write::set("adminAudit/a1", with(audit, "action", "wall.delete"))));
  EXPECT_FALSE(allowed(admin, Write::set("adminAudit/a1", with(audit, "details", QString(1001, 'd')))));
  EXPECT_FALSE(readable(other, "adminAudit/a1"));
  // The ban, the deletions of the user's meetups and the record in one batch.
  stored("u2_0", "u2", kDay);
  stored("u2_3", "u2", -kDay);
  EXPECT_TRUE(allowed(admin, {Write::set("inviteBans/u2", ban), Write::remove("invites/u2_0"),
                              Write::remove("invites/u2_3"), Write::set("adminAudit/a1", audit)}));
  EXPECT_TRUE(allowed(admin, Write::remove("inviteBans/u2")));
}

TEST_F(InvitesRulesTest, EachMeetupIsReadByThoseItIsMeantFor) {
  stored("u1_0", "u1", kDay);
  stored("u1_1", "u1", kDay, "friends", {"u2"});
  stored("u1_2", "u1", kDay, "friends", {"u3"});
  const Caller stranger = Caller::user("u3");
  EXPECT_TRUE(readable(other, "invites/u1_0")) << "public";
  EXPECT_FALSE(readable(signedOut, "invites/u1_0"));
  EXPECT_FALSE(readable(other, "invites/u1_1")) << "in the audience, but the owner does not follow them";
  seed({Write::set("follows/u1_u2", {{"followerId", "u1"}, {"followedId", "u2"}, {"createdAt", Value(now())}})});
  EXPECT_TRUE(readable(other, "invites/u1_1"));
  EXPECT_FALSE(readable(other, "invites/u1_2")) << "not in the audience";
  EXPECT_FALSE(readable(stranger, "invites/u1_1"));
  EXPECT_TRUE(readable(owner, "invites/u1_2"));
  EXPECT_TRUE(readable(administrator(), "invites/u1_2"));
  EXPECT_EQ(visible(other, Query::collection("invites").where("audience", "array-contains", "u2")), 1);
  EXPECT_EQ(visible(other, Query::collection("invites").where("ownerId", "==", "u1")), 2);
  EXPECT_EQ(visible(stranger, Query::collection("invites").where("ownerId", "==", "u1")), 1);
  // Whom the owner blocked reads none of the owner's meetups.
  seed({Write::set("users/u1/blocks/u2", {{"createdAt", Value(now())}})});
  EXPECT_FALSE(readable(other, "invites/u1_0"));
  EXPECT_FALSE(readable(other, "invites/u1_1"));
  EXPECT_EQ(visible(other, Query::collection("invites").where("visibility", "==", "public")), 0);
  EXPECT_EQ(visible(stranger, Query::collection("invites").where("visibility", "==", "public")), 1);
}

TEST_F(InvitesRulesTest, AContactClickIsTheClickersOwnOnAMeetupTheySee) {
  stored("u1_0", "u1", kDay);
  stored("u1_1", "u1", kDay, "friends", {"u2"});
  const auto click = [&](const QString& invite, const QString& clicker, const QString& owner_) {
    return Map{{"inviteId", invite},   {"ownerId", owner_},    {"clickerId", clicker},
               {"clickerName", "Ben"}, {"kind", "instagram"},  {"place", "North wall"},
               {"category", "gym"},    {"date", "2023-11-15"}, {"createdAt", Value::serverTimestamp()}};
  };
  struct Case {
    const char* name;
    const Caller* caller;
    QList<Write> writes;
    bool allowed;
  };
  const Case cases[] = {
      {"without a stamp", &other, {Write::set("contactClicks/c1", click("u1_0", "u2", "u1"))}, false},
      {"in another's name",
       &other,
       {Write::set("contactClicks/c1", click("u1_0", "u3", "u1")), stamp("u2", "contactClick")},
       false},
      {"the owner's own",
       &owner,
       {Write::set("contactClicks/c1", click("u1_0", "u1", "u1")), stamp("u1", "contactClick")},
       false},
      {"a wrong owner",
       &other,
       {Write::set("contactClicks/c1", click("u1_0", "u2", "u3")), stamp("u2", "contactClick")},
       false},
      {"a meetup the clicker does not see",
       &other,
       {Write::set("contactClicks/c1", click("u1_1", "u2", "u1")), stamp("u2", "contactClick")},
       false},
      {"a meetup that does not exist",
       &other,
       {Write::set("contactClicks/c1", click("u1_4", "u2", "u1")), stamp("u2", "contactClick")},
       false},
      {"a click",
       &other,
       {Write::set("contactClicks/c1", click("u1_0", "u2", "u1")), stamp("u2", "contactClick")},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.caller, c.writes), c.allowed) << c.name;
  EXPECT_FALSE(readable(owner, "contactClicks/c1"));
  tick(3);
  EXPECT_FALSE(allowed(other, Write::update("contactClicks/c1", {{"kind", "phone"}})));
}

TEST_F(InvitesRulesTest, MeetupPhotosAreWrittenByTheirUserOnly) {
  EXPECT_TRUE(mayStore(owner, StorageOp::Upload, "invites/u1/1700000000000.jpg"));
  EXPECT_FALSE(mayStore(other, StorageOp::Upload, "invites/u1/1700000000000.jpg"));
  EXPECT_FALSE(mayStore(other, StorageOp::Delete, "invites/u1/1700000000000.jpg", QString("u1")));
  EXPECT_TRUE(mayStore(owner, StorageOp::Delete, "invites/u1/1700000000000.jpg", QString("u1")));
  EXPECT_FALSE(mayStore(owner, StorageOp::Upload, "invites/u1"));
  EXPECT_FALSE(mayStore(signedOut, StorageOp::Upload, "invites/u1/1.jpg"));
}

}  // namespace
}  // namespace dorv::invites
