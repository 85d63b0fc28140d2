// Who may read and write wall templates, judged by the program's registered rules, and the
// backend's count of the routes saved from a template.
#include <gtest/gtest.h>

#include "features/generator/backend/generator_rules.h"
#include "features/generator/domain/wall_template.h"
#include "platform/backend/files/object_path.h"
#include "platform/docdb/query.h"
#include "tests/support/rules_fixture.h"

namespace dorv::generator {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::files::StorageOp;

// Judges reads, writes and photo uploads of wall templates by asking the fixture for a verdict,
// with no screen or repository in between. The constructor gives each test the same two walls with
// a template on each; the tests then try a caller's request, or seed more writes and read the
// stored template back. An allowed write is really stored, so the order of the checks within a
// test matters. Template data comes from two builders: one shaped as a client's first save, the
// other as a document the backend has already completed.
class GeneratorRulesTest : public test::RulesFixture {
 protected:
  // The user "other" creates both walls, while "owner" is only the author of t1. So "owner" is an
  // outsider to the hidden wall, and "other" can be tried as a wall's creator who did not write
  // t1.
  GeneratorRulesTest() {
    seed({Write::set("walls/w1", {{"name", "North"}, {"creatorId", other.uid}, {"hidden", false}}),
          Write::set("walls/hidden", {{"name", "Secret"}, {"creatorId", other.uid}, {"hidden", true}}),
          Write::set("wallTemplates/t1", stored("w1", owner.uid)),
          Write::set("wallTemplates/th", stored("hidden", other.uid))});
  }

  // Builds on fresh and then overwrites createdAt with a fixed time, so a test can compare it
  // exactly after a save. The routeCount of 2 is the start value for the counting test; a client's
  // creation must not carry that key.
  static Map stored(const QString& wallId, const QString& authorId) {
    Map m = fresh(wallId, authorId);
    m.insert("routeCount", 2);
    m.insert("createdAt", docdb::Timestamp{1'600'000'000'000'000});
    return m;
  }

  // What the repository's first save writes.
  static Map fresh(const QString& wallId, const QString& authorId) {
    WallTemplate t;
    t.id = QStringLiteral("new");
    t.wallId = wallId;
    t.authorId = authorId;
    t.name = QStringLiteral("Left");
    t.bounds = {0.93, 0.07};
    t.sections = {WallSection{4, 30}};
    t.feet = ZoneLine{0.84, 0.84, false, true};
    t.top = ZoneLine{0.2, 0.2, false, true};
    t.holds = {TemplateHold{0.5, 0.5, HoldGrip::hard, 2, Polygon{0.4, 0.4, 0.6, 0.4, 0.5, 0.6}}};
    Map m = t.toMap();
    // Both times are placeholders the server fills in when it writes, so they have no value a test
    // could compare.
    m.insert("createdAt", Value::serverTimestamp());
    m.insert("updatedAt", Value::serverTimestamp());
    return m;
  }

  // Reads as the backend itself, so the result does not depend on what a user may see. The result
  // is dereferenced without a check, so the template must exist.
  Map storedTemplate(const QString& id) { return store().get(Caller::backendService(), "wallTemplates/" + id)->data; }
};

// A template is as visible as its wall: "owner" reads t1 on the open wall but not th on the hidden
// one, and "other" reads t1 without being its author. Signed-out callers read neither, even on the
// open wall.
TEST_F(GeneratorRulesTest, ReadAsTheWallIs) {
  struct Case {
    const char* who;
    const Caller* caller;
    bool visible;
    bool hidden;
  };
  const Case cases[] = {
      {"author", &owner, true, false},
      {"wall's creator", &other, true, true},
      {"administrator", &administrator(), true, true},
      {"signed out", &signedOut, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readable(*c.caller, "wallTemplates/t1"), c.visible) << c.who;
    EXPECT_EQ(readable(*c.caller, "wallTemplates/th"), c.hidden) << c.who;
  }
  // A query must agree with the single reads above: filtered to the hidden wall, it gives "owner"
  // no document and "other" just th.
  EXPECT_EQ(visible(owner, docdb::Query::collection("wallTemplates").where("wallId", "==", "hidden")), 0);
  EXPECT_EQ(visible(other, docdb::Query::collection("wallTemplates").where("wallId", "==", "hidden")), 1);
}

TEST_F(GeneratorRulesTest, CreateByTheAuthorForAWallTheySee) {
  Map withCount = fresh("w1", owner.uid);
  withCount.insert("routeCount", 0);
  Map tooMany = fresh("w1", owner.uid);
  Array holds;
  // The bound is <= on purpose, to build one hold more than the maximum. Taking the last one off
  // again gives the largest accepted list, so the pair tests both sides of the limit: 801 refused,
  // 800 allowed.
  for (int i = 0; i <= kTemplateMaxHolds; ++i) holds.append(Map{{"x", 0.5}, {"y", 0.5}, {"d", 1}});
  tooMany.insert("holds", holds);
  Map enough = tooMany;
  holds.removeLast();
  enough.insert("holds", holds);
  Map extraKey = fresh("w1", owner.uid);
  extraKey.insert("admin", true);
  Map badHold = fresh("w1", owner.uid);
  // The x is a string where a number belongs, so the rules have to look inside the holds and not
  // just at the length of the list.
  badHold.insert("holds", Array{Map{{"x", "0.5"}, {"y", 0.5}}});
  // Put after "walls/", this id would name a route document below w1 and not a wall, so an id with
  // slashes has to be refused even though w1 exists.
  Map slashed = fresh("w1/routes/r1", owner.uid);
  struct Case {
    const char* what;
    const Caller* caller;
    Map data;
    bool allowed;
  };
  const Case cases[] = {
      {"the author", &owner, fresh("w1", owner.uid), true},
      {"800 holds", &owner, enough, true},
      {"801 holds", &owner, tooMany, false},
      {"for another author", &owner, fresh("w1", other.uid), false},
      {"signed out", &signedOut, fresh("w1", owner.uid), false},
      {"a missing wall", &owner, fresh("nowall", owner.uid), false},
      {"another user's hidden wall", &owner, fresh("hidden", owner.uid), false},
      {"own hidden wall", &other, fresh("hidden", other.uid), true},
      {"a wall id of several segments", &owner, slashed, false},
      {"with a route count", &owner, withCount, false},
      {"an unknown key", &owner, extraKey, false},
      {"a hold with a text position", &owner, badHold, false},
  };
  // Each case a template of its own: an allowed one is stored.
  int n = 0;
  // The counter gives the ids n1 to n12. With one shared id, the first allowed case would leave a
  // document behind and the later cases would be judged as overwrites, not creations.
  for (const Case& c : cases)
    EXPECT_EQ(allowed(*c.caller, Write::set("wallTemplates/n" + QString::number(++n), c.data)), c.allowed) << c.what;
}

TEST_F(GeneratorRulesTest, UpdateAndDeleteByTheAuthorOrAnAdministrator) {
  // The same write is tried by four callers. "other" created the wall and can read t1, but that
  // gives no right to change it.
  const Write rename =
      Write::update("wallTemplates/t1", {{"name", "Renamed"}, {"updatedAt", Value::serverTimestamp()}});
  EXPECT_FALSE(allowed(other, rename));
  EXPECT_FALSE(allowed(signedOut, rename));
  EXPECT_TRUE(allowed(owner, rename));
  EXPECT_TRUE(allowed(administrator(), rename));
  struct Case {
    const char* what;
    Map fields;
  };
  const Case protectedFields[] = {
      {"authorId", {{"authorId", other.uid}}},
      {"wallId", {{"wallId", "hidden"}}},
      {"routeCount", {{"routeCount", 50}}},
      {"createdAt", {{"createdAt", Value::serverTimestamp()}}},
  };
  // These fields are closed to the administrator as well, who may rename the same template. The
  // refusal is due to the field and not to a missing updatedAt: the photo test below gets an
  // update of photoUrl alone accepted.
  for (const Case& c : protectedFields) {
    EXPECT_FALSE(allowed(owner, Write::update("wallTemplates/t1", c.fields))) << c.what;
    EXPECT_FALSE(allowed(administrator(), Write::update("wallTemplates/t1", c.fields))) << c.what;
  }
  // The refused deletes come first because the author's allowed one really removes t1. The
  // administrator therefore needs another template, th.
  EXPECT_FALSE(allowed(other, Write::remove("wallTemplates/t1")));
  EXPECT_FALSE(allowed(signedOut, Write::remove("wallTemplates/t1")));
  EXPECT_TRUE(allowed(owner, Write::remove("wallTemplates/t1")));
  EXPECT_TRUE(allowed(administrator(), Write::remove("wallTemplates/th")));
  // A template that is not there has no author: nobody's delete of it is allowed.
  for (const Caller& caller : {owner, administrator()})
    EXPECT_FALSE(allowed(caller, Write::remove("wallTemplates/missing"))) << caller.uid.toStdString();
}

TEST_F(GeneratorRulesTest, ASaveKeepsTheBackendsFields) {
  // A save merges what it lists: the stored count and creation time stay, removed keys go.
  seed({Write::update("wallTemplates/t1", {{"topArea", Array{0, 0, 1, 0, 1, 1}}, {"wideLens", true}})});
  Map save = fresh("w1", owner.uid);
  // createdAt may not be changed after creation, so leaving it in would have the whole save
  // refused.
  save.remove("createdAt");
  save.insert("topArea", Value::deleteField());
  save.insert("wideLens", Value::deleteField());
  QList<docdb::FieldPath> fields;
  // The mask lists exactly the keys of the save, including the two marked for deletion. routeCount
  // and createdAt are not in it, so the merge leaves them as stored.
  for (const QString& key : save.keys()) fields.append(docdb::FieldPath({key}));
  ASSERT_TRUE(allowed(owner, Write::setMergeFields("wallTemplates/t1", save, fields)));
  const Map after = storedTemplate("t1");
  EXPECT_FALSE(after.contains("topArea"));
  EXPECT_FALSE(after.contains("wideLens"));
  EXPECT_EQ(after.value("routeCount"), Value(2));
  EXPECT_EQ(after.value("createdAt"), Value(docdb::Timestamp{1'600'000'000'000'000}));
}

TEST_F(GeneratorRulesTest, RoutesCountForTheirTemplate) {
  const auto route = [](const QString& templateId) {
    return Map{{"name", "Generated"}, {"templateId", templateId}, {"creatorId", "u1"}};
  };
  seed({Write::set("wallTemplates/t2", stored("w2", owner.uid)), Write::set("walls/w1/routes/r1", route("t1")),
        Write::set("walls/w1/routes/r2", route("t1")),
        Write::set("walls/w1/routes/r3", route("t2"))});  // t2 belongs to another wall
  // t1 starts at 2 and gains r1 and r2, giving 4. r3 lies under w1 but names t2, whose wall is w2,
  // so t2 stays at 2.
  EXPECT_EQ(storedTemplate("t1").value("routeCount"), Value(4));
  EXPECT_EQ(storedTemplate("t2").value("routeCount"), Value(2));
  seed({Write::remove("walls/w1/routes/r1")});
  EXPECT_EQ(storedTemplate("t1").value("routeCount"), Value(3));
  // Sets the count below the number of routes left, which the rules refuse to users but seed can
  // do. Removing r2 must then leave 0 and not -1.
  seed({Write::update("wallTemplates/t1", {{"routeCount", 0}})});
  seed({Write::remove("walls/w1/routes/r2")});
  EXPECT_EQ(storedTemplate("t1").value("routeCount"), Value(0));
}

TEST_F(GeneratorRulesTest, APhotoIsOneOfTheWallsTemplatePhotos) {
  const auto url = [](const QString& path) {
    return platform::backend::files::downloadUrl("http://127.0.0.1:9", "bucket", path, "token");
  };
  struct Case {
    const char* what;
    QString photoUrl;
    bool allowed;
  };
  // What decides is the path inside the storage address, not its host: it has to be a file
  // directly in the generator folder of the template's own wall. An empty address is accepted as a
  // template without a photo.
  const Case cases[] = {
      {"none", "", true},
      {"in the wall's folder", url("walls/w1/generator/1700000000000_12.jpg"), true},
      {"another host of our storage",
       platform::backend::files::downloadUrl("https://gym.example.org", "bucket", "walls/w1/generator/1.jpg", "t"),
       true},
      {"another wall's folder", url("walls/hidden/generator/1.jpg"), false},
      {"below the folder", url("walls/w1/generator/a/1.jpg"), false},
      {"a route photo", url("walls/w1/routes/r1/1.jpg"), false},
      {"a user's file", url("users/u2/avatar.jpg"), false},
      {"any other address", "https://example.invalid/p.jpg", false},
  };
  int created = 0;
  for (const Case& c : cases) {
    Map data = fresh("w1", owner.uid);
    data.insert("photoUrl", c.photoUrl);
    EXPECT_EQ(allowed(owner, Write::set(QStringLiteral("wallTemplates/n%1").arg(++created), data)), c.allowed)
        << c.what;
    // The same address is tried as an update of t1 too, so a photo refused at creation cannot be
    // put in afterwards.
    EXPECT_EQ(allowed(owner, Write::update("wallTemplates/t1", {{"photoUrl", c.photoUrl}})), c.allowed) << c.what;
  }
}

TEST_F(GeneratorRulesTest, PhotosAreAddedNeverReplacedOrDeleted) {
  const QString path = "walls/w1/generator/1700000000000_12.jpg";
  constexpr qint64 kMiB = 1024 * 1024;
  EXPECT_TRUE(mayStore(owner, StorageOp::Upload, path, std::nullopt, kMiB, "image/jpeg"));
  // 8 MiB passes and 9 MiB below does not, so the size limit lies between them. "owner" and
  // "other" may both upload, since adding a photo takes only a signed-in user who sees the wall.
  EXPECT_TRUE(mayStore(other, StorageOp::Upload, path, std::nullopt, 8 * kMiB, "image/jpeg"));
  EXPECT_FALSE(mayStore(signedOut, StorageOp::Upload, path, std::nullopt, kMiB, "image/jpeg"));
  EXPECT_FALSE(mayStore(owner, StorageOp::Upload, path, std::nullopt, 9 * kMiB, "image/jpeg"));
  EXPECT_FALSE(mayStore(owner, StorageOp::Upload, path, std::nullopt, kMiB, "image/png"));
  EXPECT_FALSE(mayStore(owner, StorageOp::Upload, path, std::nullopt));
  // Of a hidden wall, only those who see it add photos.
  EXPECT_FALSE(mayStore(owner, StorageOp::Upload, "walls/hidden/generator/1.jpg", std::nullopt, kMiB, "image/jpeg"));
  EXPECT_TRUE(mayStore(other, StorageOp::Upload, "walls/hidden/generator/1.jpg", std::nullopt, kMiB, "image/jpeg"));
  for (const Caller* caller : {&owner, &other, &administrator()}) {
    // Passing an owner where the uploads above pass nullopt stands for a file already at that
    // path. Size and type are ones accepted before, so the refusal comes from the existing file
    // alone, even for its own uploader.
    EXPECT_FALSE(mayStore(*caller, StorageOp::Upload, path, owner.uid, kMiB, "image/jpeg"))
        << caller->uid.toStdString();
    EXPECT_FALSE(mayStore(*caller, StorageOp::Delete, path, owner.uid)) << caller->uid.toStdString();
  }
  // The wall's other files keep the walls' own rules.
  EXPECT_TRUE(mayStore(owner, StorageOp::Delete, "walls/w1/photo.jpg", owner.uid));
}

}  // namespace
}  // namespace dorv::generator
