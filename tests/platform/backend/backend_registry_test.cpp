// The registry of the features' backend parts: what each owner adds reaches the rules, the
// triggers and the storage rules built from it, and an owner that registers again replaces its
// part instead of doubling it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {
namespace {

using docdb::Value;
using docdb::Write;

class BackendRegistryTest : public ::testing::Test {
 protected:
  ~BackendRegistryTest() override {
    for (const QString& owner : BackendRegistry::owners())
      if (owner.startsWith(QLatin1String("test."))) BackendRegistry::remove(owner);
  }
  // A part that lets signed-in users write `notes/{id}`, counts its trigger's runs and owns the
  // storage folder "notes".
  static BackendRegistry::Part notesPart(int* triggered) {
    BackendRegistry::Part part;
    part.accessRules = [](AccessRules& rules) {
      rules.allowWrite(QStringLiteral("notes/{id}"), [](const WriteRequest& r) { return r.caller.signedIn(); });
    };
    part.triggers = [triggered](ServerStore& store) {
      store.addTrigger(QStringLiteral("notes/{id}"), [triggered](const TriggerEvent&, ServerStore&) { ++*triggered; });
    };
    part.storageRules = [](files::StorageRules& rules) {
      rules.allowWrite(QStringLiteral("notes"), files::StorageRules::ownFolder());
    };
    return part;
  }
  QTemporaryDir dir_;
};

TEST_F(BackendRegistryTest, APartReachesTheStoreAndTheFileRulesOnceEvenWhenRegisteredTwice) {
  int first = 0;
  int second = 0;
  BackendRegistry::add(QStringLiteral("test.notes"), notesPart(&first));
  BackendRegistry::add(QStringLiteral("test.notes"), notesPart(&second));
  EXPECT_EQ(BackendRegistry::owners().count(QStringLiteral("test.notes")), 1);

  ServerStore store(dir_.filePath("store.db"), BackendRegistry::accessRules());
  BackendRegistry::addTriggersTo(store);
  store.commit(Caller::user("u1"), {Write::set("notes/n1", {{"text", Value("hi")}})});
  EXPECT_EQ(first, 0) << "the replaced part's trigger is gone";
  EXPECT_EQ(second, 1) << "the part's trigger runs once per commit";
  try {
    store.commit(Caller::anonymous(), {Write::set("notes/n2", {{"text", Value("hi")}})});
    ADD_FAILURE() << "a signed-out caller wrote a note";
  } catch (const docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), docdb::ErrorCode::PermissionDenied);
  }

  const files::StorageRules files = BackendRegistry::storageRules();
  EXPECT_TRUE(files.mayWrite(QString("u1"), "notes/u1/a.jpg"));
  EXPECT_FALSE(files.mayWrite(QString("u1"), "notes/u2/a.jpg"));

  BackendRegistry::remove(QStringLiteral("test.notes"));
  EXPECT_FALSE(BackendRegistry::storageRules().mayWrite(QString("u1"), "notes/u1/a.jpg"));
}

}  // namespace
}  // namespace dorv::platform::backend
