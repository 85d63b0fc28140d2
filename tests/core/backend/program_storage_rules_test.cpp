// The file storage's rules as the program registers them: the users feature's avatar folder and
// the walls' and competitions' folders (a competition's files are its team's).
#include <gtest/gtest.h>

#include "app/register_program_backend.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/storage_rules.h"
#include "platform/docdb/write.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using platform::backend::BackendRegistry;
using platform::backend::files::mayRead;
using platform::backend::files::RequestUid;
using platform::backend::files::StorageOp;
using platform::backend::files::StorageRules;
using platform::docdb::Write;

// Judges the registered rules directly, with no store and no existing object: each row gives a
// caller, a path and whether that caller may write there.
TEST(StorageRulesTest, UsersWriteOnlyBelowTheirOwnFolders) {
  // Registration has to come first, because the next line takes its rules from the registry.
  app::registerProgramBackend();
  const StorageRules rules = BackendRegistry::storageRules();
  // A `RequestUid` may be empty: `std::nullopt` in the table is a caller who is not signed in.
  const RequestUid me = QString("u1");
  struct Case {
    RequestUid uid;
    QString path;
    bool write;
  } cases[] = {{me, "users/u1/avatar.jpg", true},
               {me, "users/u2/avatar.jpg", false},
               {me, "users/u1", false},
               {me, "invites/u1/1.jpg", true},
               {me, "invites/u2/1.jpg", false},
               // Feedback photos are judged with the size and type an upload announces (feedback's tests).
               {me, "feedback/u2/f/photo_0.jpg", false},
               {me, "walls/w1/gallery/1_0.jpg", true},
               {me, "competitions/c1/cover_1.jpg", true},
               {me, "config/x.json", false},
               {std::nullopt, "users/u1/avatar.jpg", false},
               {std::nullopt, "walls/w1/a.jpg", false}};
  // Two rows share "users/u1/avatar.jpg", so the path alone does not name the failing one; the
  // expected value does: true for u1, false for the signed-out caller.
  for (const auto& c : cases) EXPECT_EQ(rules.mayWrite(c.uid, c.path), c.write) << c.path.toStdString();
  // Reading is asked of a free function, not of `rules`: u1 may read a wall's file without any tie
  // to that wall, a signed-out caller may not.
  EXPECT_TRUE(mayRead(me, "walls/w1/a.jpg"));
  EXPECT_FALSE(mayRead(std::nullopt, "walls/w1/a.jpg"));
}

class ProgramStorageRulesTest : public test::RulesFixture {};

TEST_F(ProgramStorageRulesTest, ExistingObjectsAreReplacedAndDeletedByTheirUploaderUntilTheFeaturesJudge) {
  // Only the competition has a document, naming the owner as its creator; the wall rows are
  // decided without a wall in the store.
  seed({Write::set("competitions/c1", {{"creatorId", owner.uid}})});
  struct Case {
    const char* name;
    const platform::backend::Caller& caller;
    StorageOp op;
    QString path;
    // Empty means that nothing is stored at the path yet, a uid names who stored the object there,
    // and an empty string is an object whose uploader is unknown. So the other user's upload to
    // "walls/w1/gallery/1.jpg" passes with `std::nullopt` and fails with the owner's uid.
    std::optional<QString> uploader;
    bool allowed;
  } cases[] = {
      {"a new wall photo", other, StorageOp::Upload, "walls/w1/gallery/1.jpg", std::nullopt, true},
      {"replacing another user's wall photo", other, StorageOp::Upload, "walls/w1/gallery/1.jpg", owner.uid, false},
      {"deleting another user's wall photo", other, StorageOp::Delete, "walls/w1/gallery/1.jpg", owner.uid, false},
      {"deleting an own wall photo", owner, StorageOp::Delete, "walls/w1/gallery/1.jpg", owner.uid, true},
      {"replacing an image of an own competition", owner, StorageOp::Upload, "competitions/c1/cover.jpg", owner.uid,
       true},
      {"deleting another's competition image", other, StorageOp::Delete, "competitions/c1/cover.jpg", owner.uid, false},
      {"deleting an image of unknown uploader", owner, StorageOp::Delete, "walls/w1/old.jpg", QString(""), false},
      {"signed out", signedOut, StorageOp::Upload, "walls/w1/gallery/2.jpg", std::nullopt, false},
      {"deleting in another user's avatar folder", owner, StorageOp::Delete, "users/u2/avatar.jpg", other.uid, false},
      {"deleting in the own avatar folder", owner, StorageOp::Delete, "users/u1/avatar.jpg", owner.uid, true},
  };
  for (const Case& c : cases) EXPECT_EQ(mayStore(c.caller, c.op, c.path, c.uploader), c.allowed) << c.name;
}

// A rule of the shape the walls feature will register: the uploader, the wall's creator or an
// administrator, the rule reading the wall and the role from the store.
TEST_F(ProgramStorageRulesTest, StorageRulesReadTheStoresDocuments) {
  seed({Write::set("walls/w1", {{"creatorId", owner.uid}})});
  // The rule below knows an administrator only by a "roles/{uid}" document whose role is "admin",
  // so this caller's must be in the store before the checks.
  const platform::backend::Caller& admin = administrator();
  StorageRules rules;
  rules.allowWrite("walls", [](const platform::backend::files::StorageRequest& r) {
    // A new object, or one the caller uploaded, is settled here without reading the store.
    if (!r.uploader || r.isUploader()) return true;
    // The second path segment is the wall's id: "walls/w1/a.jpg" reads "walls/w1". The path must
    // therefore have at least two segments.
    const std::optional<platform::docdb::Document> wall = r.get("walls/" + r.segments.at(1));
    const std::optional<platform::docdb::Document> role = r.get("roles/" + r.uid);
    // Each document is tested for presence before its fields are read, so a missing wall or role
    // grants nothing and does not fail.
    return (wall && wall->data.value("creatorId") == platform::docdb::Value(r.uid)) ||
           (role && role->data.value("role") == platform::docdb::Value("admin"));
  });
  // The rules are moved from here and must not be used afterwards; the `mayStore` calls below are
  // judged by them.
  useStorageRules(std::move(rules));
  EXPECT_TRUE(mayStore(owner, StorageOp::Delete, "walls/w1/a.jpg", other.uid)) << "the wall's creator";
  EXPECT_TRUE(mayStore(admin, StorageOp::Delete, "walls/w1/a.jpg", other.uid)) << "an administrator";
  EXPECT_FALSE(mayStore(other, StorageOp::Delete, "walls/w1/a.jpg", owner.uid));
  // "walls/w2" was never seeded, so `wall` is empty, and the owner, being neither uploader nor
  // administrator, is refused.
  EXPECT_FALSE(mayStore(owner, StorageOp::Delete, "walls/w2/a.jpg", other.uid)) << "a wall that does not exist";
}

}  // namespace
}  // namespace dorv::core
