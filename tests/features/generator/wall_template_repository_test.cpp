// Wall templates through the embedded backend and the program's rules: a save merges only what it
// lists, the live streams read what the server holds, and a foreign save is refused.
#include <gtest/gtest.h>

#include <chrono>

#include "features/generator/data/wall_template_repository.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using platform::async::Subscription;
using platform::async::Task;
using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::DocdbError;
using platform::docdb::ErrorCode;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// This is the smallest template the tests save. The author id matters, because the backend's rules
// compare it with the client that is writing.
WallTemplate sample(const QString& id, const QString& authorId) {
  WallTemplate t;
  t.id = id;
  t.wallId = QStringLiteral("w1");
  t.authorId = authorId;
  t.name = QStringLiteral("Left");
  t.bounds = {0.93, 0.07};
  t.sections = {WallSection{4, 30}};
  t.feet = ZoneLine{0.84, 0.84, false, true};
  t.top = ZoneLine{0.2, 0.2, false, true};
  return t;
}

class WallTemplateRepositoryTest : public ::testing::Test {
 protected:
  // The wall belongs to carol, so neither alice nor bob is its creator. This body runs after the
  // members below are set up, so both clients already exist when the wall is written.
  WallTemplateRepositoryTest() {
    backend_.serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}})});
  }

  // Starts the task and lets the backend work until it is quiet. A task still waiting then gets
  // five seconds of the backend's clock. The outcome is returned even if the task has not
  // finished, so callers must look at its value or error.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    if (!out->done) backend_.advance(5s);
    return out;
  }
  // The document must exist, since the result is dereferenced unchecked. Tests for a deleted
  // document call serverDocument themselves.
  Map server(const QString& id) { return backend_.serverDocument("wallTemplates/" + id)->data; }
  // True only for a PermissionDenied from the database. Success, an unfinished task or any other
  // failure gives false, so a save that fails for another reason does not pass as refused.
  bool refusedAsForeign(const std::shared_ptr<platform::async::test::Outcome<void>>& out) {
    if (!out->error) return false;
    try {
      std::rethrow_exception(out->error);
    } catch (const DocdbError& e) {
      return e.code() == ErrorCode::PermissionDenied;
    } catch (...) {
      return false;
    }
  }

  // The order of these members matters: each repository holds on to a client's database, and each
  // client comes from the backend. Members are built from top to bottom and destroyed in reverse.
  test::TestBackend backend_;
  std::unique_ptr<test::BackendClient> alice_ = backend_.makeClient("alice");
  std::unique_ptr<test::BackendClient> bob_ = backend_.makeClient("bob");
  WallTemplateRepository repo_{*alice_->db, nullptr};
  WallTemplateRepository bobs_{*bob_->db, nullptr};
};

TEST_F(WallTemplateRepositoryTest, ASaveMergesTheListedFieldsOnly) {
  WallTemplate t = sample(repo_.newId(), "alice");
  t.topArea = Polygon{0, 0, 1, 0, 1, 0.2};
  t.wideLens = true;
  ASSERT_TRUE(run(repo_.save(t, true))->value);
  const Map first = server(t.id);
  EXPECT_TRUE(first.contains("topArea"));
  ASSERT_EQ(first.value("createdAt").type(), platform::docdb::ValueType::Timestamp);
  // The server sets a count that the local template does not know; t still has 0. The next save
  // must not write that over the 5.
  backend_.serverWrite({Write::update("wallTemplates/" + t.id, {{"routeCount", 5}})});

  // Time has to pass between the two saves, or their updatedAt could be equal.
  backend_.advance(2s);
  // The map of this template has neither "topArea" nor "wideLens", and a plain merge would leave
  // the old values on the server. The save must therefore delete the two fields explicitly.
  const WallTemplate edited = t.copyWith({.name = QStringLiteral("Right"), .wideLens = false, .clearTopArea = true});
  ASSERT_TRUE(run(repo_.save(edited, false))->value);
  const Map second = server(t.id);
  EXPECT_FALSE(second.contains("topArea"));
  EXPECT_FALSE(second.contains("wideLens"));
  EXPECT_EQ(second.value("name"), Value("Right"));
  EXPECT_EQ(second.value("routeCount"), Value(5));
  EXPECT_EQ(second.value("createdAt"), first.value("createdAt"));
  EXPECT_NE(second.value("updatedAt"), first.value("updatedAt"));
}

TEST_F(WallTemplateRepositoryTest, AForeignSaveOrDeleteIsRefused) {
  const WallTemplate t = sample(repo_.newId(), "alice");
  ASSERT_TRUE(run(repo_.save(t, true))->value);
  EXPECT_TRUE(refusedAsForeign(run(bobs_.save(t.copyWith({.name = QStringLiteral("Mine")}), false))));
  EXPECT_TRUE(refusedAsForeign(run(bobs_.remove(t))));
  // The refused save must have left no trace, so the name is read from the server and not from a
  // client.
  EXPECT_EQ(server(t.id).value("name"), Value("Left"));
  ASSERT_TRUE(run(repo_.remove(t))->value);
  EXPECT_FALSE(backend_.serverDocument("wallTemplates/" + t.id));
}

TEST_F(WallTemplateRepositoryTest, WatchesTheWallsTemplatesNewestFirst) {
  // The four cover an older and a newer template, one without a creation time and one on another
  // wall.
  backend_.serverWrite(
      {Write::set("wallTemplates/old", {{"wallId", "w1"}, {"authorId", "alice"}, {"createdAt", Timestamp{1'000}}}),
       Write::set("wallTemplates/new", {{"wallId", "w1"}, {"authorId", "alice"}, {"createdAt", Timestamp{9'000}}}),
       Write::set("wallTemplates/unstamped", {{"wallId", "w1"}, {"authorId", "bob"}}),
       Write::set("wallTemplates/elsewhere", {{"wallId", "w2"}, {"authorId", "bob"}})});
  QStringList ids;
  const Subscription sub = repo_.watchForWall("w1").listen([&ids](const QList<WallTemplate>& list) {
    // Every delivery replaces the ids, so only the latest list is compared below.
    ids.clear();
    for (const WallTemplate& t : list) ids.append(t.id);
  });
  backend_.settle();
  // A template without a creation time comes first, ahead of the newest stamped one, and the one
  // on w2 is left out.
  EXPECT_EQ(ids, (QStringList{"unstamped", "new", "old"}));
}

TEST_F(WallTemplateRepositoryTest, WatchSaysNoneOnlyWhenTheServerHasNone) {
  backend_.serverWrite({Write::set("wallTemplates/t1", {{"wallId", "w1"}, {"name", "Left"}})});
  // Each delivery is recorded, so the exact lists below also show that nothing else came before
  // the answer. A stream that first said "none" for t1 while still loading would fail.
  QList<std::optional<QString>> seen;
  const Subscription sub = repo_.watch("missing").listen([&seen](const std::optional<WallTemplate>& t) {
    seen.append(t ? std::optional<QString>(t->name) : std::nullopt);
  });
  QList<std::optional<QString>> named;
  const Subscription sub2 = repo_.watch("t1").listen([&named](const std::optional<WallTemplate>& t) {
    named.append(t ? std::optional<QString>(t->name) : std::nullopt);
  });
  backend_.settle();
  EXPECT_EQ(seen, (QList<std::optional<QString>>{std::nullopt}));
  EXPECT_EQ(named, (QList<std::optional<QString>>{QStringLiteral("Left")}));

  // An id of several segments names nothing.
  QList<bool> other;
  // Joined to the collection's path, this id would point towards a wall that does exist. The
  // stream must report no template instead.
  const Subscription sub3 = repo_.watch("../walls/w1").listen([&other](const std::optional<WallTemplate>& t) {
    other.append(t.has_value());
  });
  backend_.settle();
  EXPECT_EQ(other, QList<bool>{false});
  // Saving is stricter than watching: an id with a slash ends in an error.
  EXPECT_TRUE(run(repo_.save(sample("a/b", "alice"), true))->error);
}

}  // namespace
}  // namespace dorv::generator
