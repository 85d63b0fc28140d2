// The file storage's rules as the program registers them: the users feature's avatar folder and
// the interim rules of the folders whose features are not built yet.
#include <gtest/gtest.h>

#include "app/register_program_backend.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/storage_rules.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

using platform::backend::BackendRegistry;
using platform::backend::files::RequestUid;
using platform::backend::files::StorageRules;
using platform::backend::files::mayRead;

TEST(StorageRulesTest, UsersWriteOnlyBelowTheirOwnFolders) {
  app::registerProgramBackend();
  const StorageRules rules = BackendRegistry::storageRules();
  const RequestUid me = QString("u1");
  struct Case {
    RequestUid uid;
    QString path;
    bool write;
  } cases[] = {{me, "users/u1/avatar.jpg", true},   {me, "users/u2/avatar.jpg", false},
               {me, "users/u1", false},             {me, "invites/u1/1.jpg", true},
               {me, "invites/u2/1.jpg", false},     {me, "feedback/u1/f/photo_0.jpg", true},
               {me, "feedback/u2/f/photo_0.jpg", false}, {me, "walls/w1/gallery/1_0.jpg", true},
               {me, "competitions/c1/cover_1.jpg", true}, {me, "config/x.json", false},
               {std::nullopt, "users/u1/avatar.jpg", false}, {std::nullopt, "walls/w1/a.jpg", false}};
  for (const auto& c : cases) EXPECT_EQ(rules.mayWrite(c.uid, c.path), c.write) << c.path.toStdString();
  EXPECT_TRUE(mayRead(me, "walls/w1/a.jpg"));
  EXPECT_FALSE(mayRead(std::nullopt, "walls/w1/a.jpg"));
}

}  // namespace
}  // namespace dorv::core
