// The access rules of the user documents, judged by the server store with the program's
// registered rules and triggers: the owner may do what the application does, another signed-in
// user and an anonymous caller are refused.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::users {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// Sends writes and reads as the owner, another user and a signed-out caller, and checks both the
// verdict and what the store then holds. A write that `allowed` accepts is really committed, so
// later lines of a test build on earlier ones and their order matters. State that clients may not
// write is put in place through `seed` or as the backend service, and `tick` moves the time on for
// the weekly limits. Stored results are read back as the backend service, which also shows what
// the triggers added or changed.
class UsersRulesTest : public test::RulesFixture {
 protected:
  const Caller& owner_ = owner;
  const Caller& other_ = other;
  const Caller& nobody_ = signedOut;
};

TEST_F(UsersRulesTest, UserDocumentsAreReadByTheSignedInAndWrittenByTheirOwnerOnly) {
  const Map profile{{"uid", "u1"}, {"displayName", "Eva"}, {"lastLoginAt", Value::serverTimestamp()}};
  // The refused attempts come first, while `users/u1` does not exist yet, so they are judged as
  // creations; the update and removal by the other user further down meet an existing document.
  EXPECT_FALSE(allowed(other_, Write::setMerge("users/u1", profile)));
  EXPECT_FALSE(allowed(nobody_, Write::setMerge("users/u1", profile)));
  EXPECT_TRUE(allowed(owner_, Write::setMerge("users/u1", profile)));
  EXPECT_TRUE(readable(other_, "users/u1"));
  EXPECT_FALSE(readable(nobody_, "users/u1"));
  EXPECT_FALSE(allowed(other_, Write::update("users/u1", {{"displayName", "Mallory"}})));
  EXPECT_FALSE(allowed(other_, Write::remove("users/u1")));
  EXPECT_TRUE(allowed(owner_, Write::update("users/u1", {{"bio", "hi"}})));
  // The trigger's search keys are the backend's: the owner may keep them but never set them.
  EXPECT_TRUE(
      store().get(Caller::backendService(), "users/u1")->data.value("searchKeys").toArray().contains(Value("ev")));
  // Each field is tried in a write of its own, so a refusal can only be due to that field.
  for (const char* field :
       {"supportTierId", "supportTierCents", "supportTierUpdatedAt", "supportBadgeIds", "searchKeys"})
    EXPECT_FALSE(allowed(owner_, Write::update("users/u1", {{field, "x"}}))) << field;
  // Removal comes last because the checks above need the document in place.
  EXPECT_TRUE(allowed(owner_, Write::remove("users/u1")));
}

// A user document takes the keys the program writes, each in its form and bounds: every client
// that lists people downloads them.
TEST_F(UsersRulesTest, UserDocumentsTakeTheProgramsKeysInTheirForms) {
  // This is a whole first write: a null `photoUrl` is accepted, and `createdAt` may be a concrete
  // time while `lastLoginAt` is filled in by the server.
  const Map bootstrap{{"uid", "u1"},
                      {"email", "eva@example.org"},
                      {"displayName", "Eva"},
                      {"photoUrl", nullptr},
                      {"createdAt", now()},
                      {"lastLoginAt", Value::serverTimestamp()},
                      {"appVersion", "1.12.25"},
                      {"appPlatform", "linux"}};
  EXPECT_TRUE(allowed(owner_, Write::setMerge("users/u1", bootstrap)));
  // 200 characters is the longest bio accepted; the table below tries 201 to pin the bound from
  // the other side.
  Map profile{{"displayName", "Eva Nováková"}, {"bio", QString(200, 'b')}};
  for (const char* key : {"phoneNumber", "telegram", "instagram", "facebook", "website", "otherContact",
                          "climbProfile1", "climbProfile2", "climbProfile3"})
    profile.insert(key, "@eva");
  EXPECT_TRUE(allowed(owner_, Write::setMerge("users/u1", profile)));
  EXPECT_TRUE(allowed(owner_, Write::setMerge("users/u1", {{"photoUrl", "https://cdn.example.org/eva.jpg"}})));
  EXPECT_TRUE(
      allowed(owner_, Write::update("users/u1", {{"isOnline", true}, {"lastSeenAt", Value::serverTimestamp()}})));
  struct Case {
    const char* name;
    Map fields;
  } refused[] = {
      {"a display name of 900 KiB", {{"displayName", QString(900 * 1024, 'x')}}},
      {"a display name that is no text", {{"displayName", 7}}},
      {"a bio over 200", {{"bio", QString(201, 'b')}}},
      {"a contact of a megabyte", {{"website", QString(512 * 1024, 'w')}}},
      {"a photo that is no web address", {{"photoUrl", "javascript:alert(1)"}}},
      {"another user's uid", {{"uid", "u2"}}},
      {"a key the program never writes", {{"payload", QString(1000, 'p')}}},
      {"presence that is no boolean", {{"isOnline", "yes"}}},
  };
  // The merges run against the valid profile stored above and each changes one key, so the refusal
  // comes from that key and not from a missing or broken neighbour.
  for (const Case& c : refused) EXPECT_FALSE(allowed(owner_, Write::setMerge("users/u1", c.fields))) << c.name;
  // A first document of the user is held to the same forms.
  EXPECT_FALSE(allowed(other_, Write::set("users/u2", {{"uid", "u2"}, {"displayName", QString(101, 'n')}})));
  // The refused attempt stored nothing, so this is still the creation of `users/u2`, now with a
  // name exactly at the limit of 100 characters.
  EXPECT_TRUE(allowed(other_, Write::set("users/u2", {{"uid", "u2"}, {"displayName", QString(100, 'n')}})));
}

// The training timer's totals: its owner adds a finished workout and trained seconds as
// increments; the totals never shrink, never jump by more than one write adds, and stay numbers.
TEST_F(UsersRulesTest, TrainingTotalsOnlyGrowByWhatOneWorkoutAdds) {
  // Starting from 4 and 600 rather than from nothing makes the sums at the end tell an increment
  // from an overwrite.
  seed({Write::set("users/u1", {{"uid", "u1"}, {"completedTrainings", 4}, {"trainingDurationSeconds", 600}})});
  // The write carries only the amount to add; the rule has to judge the total that results from it
  // against the stored one.
  const auto add = [](const char* field, qint64 by) {
    return Write::setMerge("users/u1", {{field, Value::increment(by)}});
  };
  EXPECT_FALSE(allowed(other_, add("completedTrainings", 1)));
  EXPECT_TRUE(allowed(owner_, add("completedTrainings", 1)));
  EXPECT_TRUE(allowed(owner_, add("trainingDurationSeconds", 1845)));
  struct Case {
    const char* name;
    Write write;
  } refused[] = {
      {"two workouts at once", add("completedTrainings", 2)},
      {"a total that shrinks", add("trainingDurationSeconds", -10)},
      {"more than a week of seconds", add("trainingDurationSeconds", 7 * 24 * 3600 + 1)},
      {"a text", Write::update("users/u1", {{"trainingDurationSeconds", "lots"}})},
      {"a made-up count", Write::update("users/u1", {{"completedTrainings", 999}})},
  };
  // The largest step is tried from just outside: 7 * 24 * 3600 + 1 is 604801 seconds, one more
  // than a week.
  for (const Case& c : refused) EXPECT_FALSE(allowed(owner_, c.write)) << c.name;
  const auto user = store().get(Caller::backendService(), "users/u1");
  ASSERT_TRUE(user.has_value());
  // Only the two accepted increments may show: 4 + 1 = 5 here and 600 + 1845 = 2445 below. Any
  // refused write that leaked through would change one of them.
  EXPECT_EQ(user->data.value("completedTrainings").toInt(), 5);
  EXPECT_EQ(user->data.value("trainingDurationSeconds").toInt(), 2445);
}

TEST_F(UsersRulesTest, CountersAreCreatedOnceExactlyAndNeverUpdatedByAClient) {
  const Map counters{{"wallsCount", 0},
                     {"wallsWeekStart", Value::serverTimestamp()},
                     {"routesCount", 0},
                     {"routesDayStart", Value::serverTimestamp()}};
  struct Case {
    const char* name;
    Map data;
  } refused[] = {
      {"a count above 0",
       {{"wallsCount", 5},
        {"wallsWeekStart", Value::serverTimestamp()},
        {"routesCount", 0},
        {"routesDayStart", Value::serverTimestamp()}}},
      {"a client time",
       {{"wallsCount", 0},
        {"wallsWeekStart", docdb::Timestamp::fromMicros(1)},
        {"routesCount", 0},
        {"routesDayStart", Value::serverTimestamp()}}},
      {"an extra field",
       {{"wallsCount", 0},
        {"wallsWeekStart", Value::serverTimestamp()},
        {"routesCount", 0},
        {"routesDayStart", Value::serverTimestamp()},
        {"x", 1}}},
      {"a missing field", {{"wallsCount", 0}, {"wallsWeekStart", Value::serverTimestamp()}, {"routesCount", 0}}},
  };
  // These run before the valid creation, so each is judged as a first write and fails for its
  // contents, not because the counters exist already.
  for (const Case& c : refused) EXPECT_FALSE(allowed(owner_, Write::set("userCounters/u1", c.data))) << c.name;
  EXPECT_FALSE(allowed(other_, Write::set("userCounters/u1", counters)));
  EXPECT_TRUE(allowed(owner_, Write::set("userCounters/u1", counters)));
  // The same data that was just accepted is refused now, since the document exists; otherwise a
  // client could set its counts back to 0 at will.
  EXPECT_FALSE(allowed(owner_, Write::set("userCounters/u1", counters)));
  // Even an update that leaves the count at its stored 0 is refused.
  EXPECT_FALSE(allowed(owner_, Write::update("userCounters/u1", {{"wallsCount", 0}})));
  EXPECT_TRUE(readable(owner_, "userCounters/u1"));
  EXPECT_FALSE(readable(other_, "userCounters/u1"));
  EXPECT_FALSE(allowed(other_, Write::remove("userCounters/u1")));
  // Deleting the counts alone would reset the limits; they go only with the account.
  EXPECT_FALSE(allowed(owner_, Write::remove("userCounters/u1")));
  // The batches below remove the user document together with the counters, so there has to be one
  // to remove.
  seed({Write::set("users/u1", {{"uid", "u1"}})});
  EXPECT_FALSE(allowed(other_, {Write::remove("users/u1"), Write::remove("userCounters/u1")}));
  // The removal refused above passes here because the same batch also deletes `users/u1`.
  EXPECT_TRUE(allowed(owner_, {Write::remove("users/u1"), Write::remove("userCounters/u1")}));
}

// Deleting the counts with the user document and making them again (as the sign-in bootstrap
// does) keeps the windows still open: a creator at the weekly wall limit stays at it.
TEST_F(UsersRulesTest, DeletingAndRemakingTheCountersResetsNoLimit) {
  // Kept in a variable so that the restored window can later be compared with the exact time it
  // began.
  const docdb::Timestamp weekStart = now();
  seed({Write::set("users/u1", {{"uid", "u1"}}),
        Write::set(
            "userCounters/u1",
            {{"wallsCount", 30}, {"wallsWeekStart", weekStart}, {"routesCount", 30}, {"routesDayStart", weekStart}})});
  // An hour passes so that a window begun anew by the server's clock would differ from
  // `weekStart`.
  tick(3600);
  const Map zeros{{"wallsCount", 0},
                  {"wallsWeekStart", Value::serverTimestamp()},
                  {"routesCount", 0},
                  {"routesDayStart", Value::serverTimestamp()}};
  const Map wall{{"name", "North"}, {"creatorId", "u1"}, {"creatorName", "Eva"},  {"createdAt", now()},
                 {"routeCount", 0}, {"hidden", true},    {"country", "Slovensko"}};
  // Each try waits 61 seconds and stamps `rateLimits/u1` in the same batch as the wall, so the
  // tries are spaced alike and differ in the state of the counters.
  const auto createWall = [&](const QString& id) {
    tick(61);
    return allowed(owner_, {Write::set("walls/" + id, wall),
                            Write::setMerge("rateLimits/u1", {{"wall", Value::serverTimestamp()}})});
  };
  ASSERT_TRUE(allowed(owner_, {Write::remove("users/u1"), Write::remove("userCounters/u1")}));
  EXPECT_FALSE(store().get(Caller::backendService(), "userCounters/u1")) << "gone, as the account deletion wants";
  // The archive holds the counts while the counters are gone; the owner can neither read it nor
  // delete it, or the limit could be shaken off there.
  EXPECT_FALSE(readable(owner_, "counterArchive/u1"));
  EXPECT_FALSE(allowed(owner_, Write::remove("counterArchive/u1")));
  EXPECT_FALSE(createWall("w1")) << "the 31st wall of the week, the counters deleted";

  // The client sends zeros and the write is accepted, yet the stored document ends up with the
  // archived 30, 30 and the old week start.
  ASSERT_TRUE(allowed(owner_, Write::set("userCounters/u1", zeros)));
  const Map kept = store().get(Caller::backendService(), "userCounters/u1")->data;
  EXPECT_EQ(kept.value("wallsCount"), Value(30));
  EXPECT_EQ(kept.value("wallsWeekStart"), Value(weekStart));
  EXPECT_EQ(kept.value("routesCount"), Value(30));
  EXPECT_FALSE(createWall("w2")) << "the 31st wall of the week, the counters made again";
  // Once its counts are back in the counters, the archive is gone.
  EXPECT_FALSE(store().get(Caller::backendService(), "counterArchive/u1"));

  // Once the week is over the archived week counts for nothing: a new one starts.
  seed({Write::set("users/u1", {{"uid", "u1"}})});
  // This second deletion archives the restored counts again, so the next wall is judged against an
  // archive and not against live counters.
  ASSERT_TRUE(allowed(owner_, {Write::remove("users/u1"), Write::remove("userCounters/u1")}));
  tick(7 * 24 * 3600);
  EXPECT_TRUE(createWall("w3"));
  // The client did not remake the counters this time; accepting the wall created them, and the
  // count is 1, not 31.
  EXPECT_EQ(store().get(Caller::backendService(), "userCounters/u1")->data.value("wallsCount"), Value(1));
}

TEST_F(UsersRulesTest, PreferencesAreTheOwnersAloneAndRolesReadOnly) {
  const Map prefs{{"dismissed", Map{{"trust", true}}}, {"updatedAt", Value::serverTimestamp()}};
  EXPECT_FALSE(allowed(other_, Write::setMerge("userPrefs/u1", prefs)));
  EXPECT_TRUE(allowed(owner_, Write::setMerge("userPrefs/u1", prefs)));
  EXPECT_TRUE(readable(owner_, "userPrefs/u1"));
  EXPECT_FALSE(readable(other_, "userPrefs/u1"));
  // The role is stored as the backend service because no client may write one, as the last two
  // checks show.
  store().commit(Caller::backendService(), {Write::set("roles/u1", {{"role", "admin"}})});
  EXPECT_TRUE(readable(owner_, "roles/u1"));
  EXPECT_FALSE(readable(nobody_, "roles/u1"));
  // Writing the very role already stored is refused too, and so is creating one where none exists.
  EXPECT_FALSE(allowed(owner_, Write::set("roles/u1", {{"role", "admin"}})));
  EXPECT_FALSE(allowed(other_, Write::set("roles/u2", {{"role", "admin"}})));
}

TEST_F(UsersRulesTest, SearchKeysFollowTheDisplayName) {
  store().commit(Caller::backendService(), {Write::set("users/u9", {{"displayName", "Ján Nový"}})});
  auto keys = store().get(Caller::backendService(), "users/u9")->data.value("searchKeys").toArray();
  // The keys are lower case without diacritics and come from every word of the name: "ja" is the
  // start of "Ján", "novy" the whole of "Nový".
  EXPECT_TRUE(keys.contains(Value("ja")));
  EXPECT_TRUE(keys.contains(Value("novy")));
  store().commit(Caller::backendService(), {Write::update("users/u9", {{"displayName", "Eva"}})});
  keys = store().get(Caller::backendService(), "users/u9")->data.value("searchKeys").toArray();
  // Comparing the whole array shows that the keys of the old name are gone, and that prefixes
  // start at two letters: "Eva" gives "ev" and "eva" but no "e".
  EXPECT_EQ(keys, (docdb::Array{"ev", "eva"}));
}

}  // namespace
}  // namespace dorv::users
