// The access rules of the user documents, judged by the server store: the owner may do what the
// application does, another signed-in user and an anonymous caller are refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/backend/rules/userprefs_rules.h"
#include "platform/backend/rules/users_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/triggers/users_triggers.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {
namespace {

using docdb::Map;
using docdb::Value;
using docdb::Write;

class UsersRulesTest : public ::testing::Test {
 protected:
  // The rules are complete before they are moved into the store. The triggers are added to the
  // finished store and fill in searchKeys, which two of the tests read.
  UsersRulesTest() {
    AccessRules rules;
    addUsersRules(rules);
    addUserPrefsRules(rules);
    store_ = std::make_unique<ServerStore>(dir_.filePath("server.db"), std::move(rules));
    addUsersTriggers(*store_);
  }
  // Commits a single write and returns whether it went through. An accepted write stays, so later
  // lines of a test see its effect. Any DocdbError counts as refused, whatever its code.
  bool write(const Caller& caller, const Write& w) {
    try {
      store_->commit(caller, {w});
      return true;
    } catch (const docdb::DocdbError&) {
      return false;
    }
  }
  // True means that the get did not throw; the document itself is not looked at.
  bool read(const Caller& caller, const QString& path) {
    try {
      store_->get(caller, path);
      return true;
    } catch (const docdb::DocdbError&) {
      return false;
    }
  }
  QTemporaryDir dir_;
  std::unique_ptr<ServerStore> store_;
  const Caller owner_ = Caller::user("u1");
  const Caller other_ = Caller::user("u2");
  const Caller nobody_ = Caller::anonymous();
};

// The refused creations come first, while users/u1 does not exist yet; the later refusals are for
// a document that does. That covers creation, update and removal by someone else.
TEST_F(UsersRulesTest, UserDocumentsAreReadByTheSignedInAndWrittenByTheirOwnerOnly) {
  const Map profile{{"uid", "u1"}, {"displayName", "Eva"}, {"lastLoginAt", Value::serverTimestamp()}};
  EXPECT_FALSE(write(other_, Write::setMerge("users/u1", profile)));
  EXPECT_FALSE(write(nobody_, Write::setMerge("users/u1", profile)));
  EXPECT_TRUE(write(owner_, Write::setMerge("users/u1", profile)));
  EXPECT_TRUE(read(other_, "users/u1"));
  EXPECT_FALSE(read(nobody_, "users/u1"));
  EXPECT_FALSE(write(other_, Write::update("users/u1", {{"displayName", "Mallory"}})));
  EXPECT_FALSE(write(other_, Write::remove("users/u1")));
  EXPECT_TRUE(write(owner_, Write::update("users/u1", {{"bio", "hi"}})));
  // The trigger's search keys are the backend's: the owner may keep them but never set them.
  EXPECT_TRUE(store_->get(Caller::backendService(), "users/u1")->data.value("searchKeys").toArray().contains(Value("ev")));
  // Each field is sent in an update of its own, so one refused field cannot hide another that
  // would be accepted. The bio update above shows that the owner's ordinary updates pass.
  for (const char* field : {"supportTierId", "supportTierCents", "supportTierUpdatedAt", "supportBadgeIds", "searchKeys"})
    EXPECT_FALSE(write(owner_, Write::update("users/u1", {{field, "x"}}))) << field;
  EXPECT_TRUE(write(owner_, Write::remove("users/u1")));
}

TEST_F(UsersRulesTest, CountersAreCreatedOnceExactlyAndNeverUpdatedByAClient) {
  // The one accepted shape: exactly these four fields, both counts at 0 and both start times set
  // by the server.
  const Map counters{{"wallsCount", 0}, {"wallsWeekStart", Value::serverTimestamp()},
                     {"routesCount", 0}, {"routesDayStart", Value::serverTimestamp()}};
  // Each refused map differs from the accepted one in a single point, which its name gives and the
  // failure message prints.
  struct Case {
    const char* name;
    Map data;
  } refused[] = {
      {"a count above 0", {{"wallsCount", 5}, {"wallsWeekStart", Value::serverTimestamp()}, {"routesCount", 0}, {"routesDayStart", Value::serverTimestamp()}}},
      {"a client time", {{"wallsCount", 0}, {"wallsWeekStart", docdb::Timestamp::fromMicros(1)}, {"routesCount", 0}, {"routesDayStart", Value::serverTimestamp()}}},
      {"an extra field", {{"wallsCount", 0}, {"wallsWeekStart", Value::serverTimestamp()}, {"routesCount", 0}, {"routesDayStart", Value::serverTimestamp()}, {"x", 1}}},
      {"a missing field", {{"wallsCount", 0}, {"wallsWeekStart", Value::serverTimestamp()}, {"routesCount", 0}}},
  };
  // Runs before the document exists, so the refusals come from the data and not from the rule
  // against writing the counters twice.
  for (const Case& c : refused) EXPECT_FALSE(write(owner_, Write::set("userCounters/u1", c.data))) << c.name;
  EXPECT_FALSE(write(other_, Write::set("userCounters/u1", counters)));
  EXPECT_TRUE(write(owner_, Write::set("userCounters/u1", counters)));
  // The same data that was accepted a line above is now refused, because the document exists. The
  // update that follows is refused as well, although it leaves the count at 0.
  EXPECT_FALSE(write(owner_, Write::set("userCounters/u1", counters)));
  EXPECT_FALSE(write(owner_, Write::update("userCounters/u1", {{"wallsCount", 0}})));
  EXPECT_TRUE(read(owner_, "userCounters/u1"));
  EXPECT_FALSE(read(other_, "userCounters/u1"));
  EXPECT_FALSE(write(other_, Write::remove("userCounters/u1")));
  EXPECT_TRUE(write(owner_, Write::remove("userCounters/u1")));
}

// Preferences are closed to other users for reading and writing alike. Roles can be read by their
// owner but written by no client, so the test has to create one as the backend.
TEST_F(UsersRulesTest, PreferencesAreTheOwnersAloneAndRolesReadOnly) {
  const Map prefs{{"dismissed", Map{{"trust", true}}}, {"updatedAt", Value::serverTimestamp()}};
  EXPECT_FALSE(write(other_, Write::setMerge("userPrefs/u1", prefs)));
  EXPECT_TRUE(write(owner_, Write::setMerge("userPrefs/u1", prefs)));
  EXPECT_TRUE(read(owner_, "userPrefs/u1"));
  EXPECT_FALSE(read(other_, "userPrefs/u1"));
  store_->commit(Caller::backendService(), {Write::set("roles/u1", {{"role", "admin"}})});
  EXPECT_TRUE(read(owner_, "roles/u1"));
  EXPECT_FALSE(read(nobody_, "roles/u1"));
  // The owner already has this very role, and writing the same content is still refused; u2 is
  // refused a role on its own document too.
  EXPECT_FALSE(write(owner_, Write::set("roles/u1", {{"role", "admin"}})));
  EXPECT_FALSE(write(other_, Write::set("roles/u2", {{"role", "admin"}})));
}

// The trigger's keys are already there when commit() returns, so they are read back without
// waiting.
TEST_F(UsersRulesTest, SearchKeysFollowTheDisplayName) {
  store_->commit(Caller::backendService(), {Write::set("users/u9", {{"displayName", "Ján Nový"}})});
  auto keys = store_->get(Caller::backendService(), "users/u9")->data.value("searchKeys").toArray();
  EXPECT_TRUE(keys.contains(Value("ja")));
  // The key comes from the second word, in lower case and without its accent, so each word of a
  // name can be found and plain letters are enough to find it.
  EXPECT_TRUE(keys.contains(Value("novy")));
  store_->commit(Caller::backendService(), {Write::update("users/u9", {{"displayName", "Eva"}})});
  keys = store_->get(Caller::backendService(), "users/u9")->data.value("searchKeys").toArray();
  // Compares the whole list: Eva gives its beginnings from two letters on, "ev" and "eva". The
  // keys of the former name must be gone, so a change of name replaces the list instead of adding
  // to it.
  EXPECT_EQ(keys, (docdb::Array{"ev", "eva"}));
}

}  // namespace
}  // namespace dorv::platform::backend
