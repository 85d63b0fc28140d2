// Who reads and lists the stored files, by the program's registered rules: a file of a wall is read
// by whoever may read the wall, one of a route by whoever may read the route (and its wall), the
// files below users/{uid}/ by that user alone, and nobody lists the whole storage or a top folder.
#include <gtest/gtest.h>

#include "platform/backend/files/storage_rules.h"
#include "platform/docdb/write.h"
#include "tests/support/rules_fixture.h"

namespace dorv::core {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::files::StorageOp;

class StorageReadRulesTest : public test::RulesFixture {
 protected:
  StorageReadRulesTest() {
    const auto wall = [this](bool hidden) {
      return Map{{"name", "North"}, {"creatorId", owner.uid}, {"hidden", hidden}, {"createdAt", now()}};
    };
    const auto route = [this](bool hidden) {
      return Map{{"name", "Crimp"},
                 {"creatorId", owner.uid},
                 {"hidden", hidden},
                 {"coAuthorIds", Array{coAuthor.uid}},
                 {"createdAt", now()}};
    };
    seed({Write::set("walls/open", wall(false)), Write::set("walls/closed", wall(true)),
          Write::set("walls/open/routes/shown", route(false)), Write::set("walls/open/routes/secret", route(true)),
          Write::set("walls/closed/routes/inside", route(false))});
  }

  const Caller coAuthor = Caller::user("u3");
};

// Who reads: the owner (creator of both walls and every route), a stranger, a co-author of the
// hidden route, an administrator, and nobody signed out.
struct Readers {
  bool owner;
  bool stranger;
  bool coAuthor;
  bool admin;
};

TEST_F(StorageReadRulesTest, FilesAreReadAndListedByWhoeverMayReadTheirDocuments) {
  const Caller& admin = administrator();
  constexpr Readers kEveryone{true, true, true, true};
  struct Case {
    const char* name;
    StorageOp op;
    QString path;
    Readers readers;
  } cases[] = {
      {"a photo of a visible wall", StorageOp::Read, "walls/open/gallery/1_0.jpg", kEveryone},
      {"the folder of a visible wall", StorageOp::List, "walls/open", kEveryone},
      {"a photo of a visible route", StorageOp::Read, "walls/open/routes/shown/photo_0.jpg", kEveryone},
      {"the routes folder of a visible wall", StorageOp::List, "walls/open/routes", kEveryone},
      {"a photo of a wall not made yet", StorageOp::Read, "walls/fresh/cover.jpg", kEveryone},
      {"a photo of a route not made yet", StorageOp::Read, "walls/open/routes/fresh/photo_0.jpg", kEveryone},
      {"a photo of a hidden wall", StorageOp::Read, "walls/closed/gallery/1_0.jpg", {true, false, false, true}},
      {"the map of a hidden wall", StorageOp::Read, "walls/closed/map.jpg", {true, false, false, true}},
      {"the generator folder of a hidden wall",
       StorageOp::Read,
       "walls/closed/generator/g.jpg",
       {true, false, false, true}},
      {"the folder of a hidden wall", StorageOp::List, "walls/closed", {true, false, false, true}},
      {"a photo of a hidden route", StorageOp::Read, "walls/open/routes/secret/photo_0.jpg", {true, false, true, true}},
      {"the folder of a hidden route", StorageOp::List, "walls/open/routes/secret", {true, false, true, true}},
      {"a photo of a visible route on a hidden wall",
       StorageOp::Read,
       "walls/closed/routes/inside/photo_0.jpg",
       {true, false, false, true}},
      {"the folder of a route on a hidden wall",
       StorageOp::List,
       "walls/closed/routes/inside",
       {true, false, false, true}},
      {"the owner's avatar", StorageOp::Read, "users/u1/avatar_1.jpg", {true, false, false, false}},
      {"the owner's avatar folder", StorageOp::List, "users/u1", {true, false, false, false}},
      {"the stranger's avatar", StorageOp::Read, "users/u2/avatar_1.jpg", {false, true, false, false}},
      {"the list of every wall", StorageOp::List, "walls", {false, false, false, false}},
      {"the list of every user", StorageOp::List, "users", {false, false, false, false}},
      {"the list of every competition", StorageOp::List, "competitions", {false, false, false, false}},
      {"a competition image", StorageOp::Read, "competitions/c1/cover.jpg", kEveryone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayReadFile(owner, c.op, c.path), c.readers.owner) << c.name << ", by the owner";
    EXPECT_EQ(mayReadFile(other, c.op, c.path), c.readers.stranger) << c.name << ", by a stranger";
    EXPECT_EQ(mayReadFile(coAuthor, c.op, c.path), c.readers.coAuthor) << c.name << ", by a co-author";
    EXPECT_EQ(mayReadFile(admin, c.op, c.path), c.readers.admin) << c.name << ", by an administrator";
    EXPECT_FALSE(mayReadFile(signedOut, c.op, c.path)) << c.name << ", signed out";
  }
}

// The files follow their documents as they change: published, the hidden wall's photos are read by
// everybody; hidden again (by an administrator), they are not.
TEST_F(StorageReadRulesTest, FilesFollowTheirDocumentsVisibility) {
  const QString photo = "walls/closed/gallery/1_0.jpg";
  ASSERT_FALSE(mayReadFile(other, StorageOp::Read, photo));
  seed({Write::update("walls/closed", {{"hidden", false}})});
  EXPECT_TRUE(mayReadFile(other, StorageOp::Read, photo));
  seed({Write::update("walls/closed", {{"hidden", true}})});
  EXPECT_FALSE(mayReadFile(other, StorageOp::Read, photo));
}

}  // namespace
}  // namespace dorv::core
