// Routes over the embedded backend with the program's own rules and triggers: the repository's
// create, merge-update, delete and co-authorship, and the providers the screens read.
#include <gtest/gtest.h>

#include <QImage>

#include "core/data/database_provider.h"
#include "core/moderation/content_shield.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/rate_limits.h"
#include "core/utils/user_facing_exception.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "platform/async/errors.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/storage/storage.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::routes {
namespace {
using ascents::climbScopeProvider;
using ascents::effectiveClimbScopeProvider;

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// A fixed instant passed in as the current time, so the expected results do not depend on the
// machine's clock.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

TEST(RouteRulesOfTheClient, DailyLimitAndClimbs) {
  // The start is optional because a counters document can exist without routesDayStart. A document
  // that does not exist at all is the separate nullopt case in the table.
  auto counters = [](qint64 count, std::optional<QDateTime> start) {
    Map m{{"routesCount", count}};
    if (start) m.insert("routesDayStart", Timestamp::fromDateTime(*start));
    return std::optional<Map>(m);
  };
  struct Case {
    const char* name;
    std::optional<Map> counters;
    bool allowed;
  };
  // The count of 30 blocks until a full 24 hours have passed since the day start: at 23 h 59 min
  // it still refuses, at 24 h it allows. Without a start the count is taken as current, so 29
  // passes and 30 does not.
  const Case cases[] = {
      {"no document", std::nullopt, true},
      {"30 after 23 h 59 min", counters(30, kNow.addSecs(-(23 * 60 + 59) * 60)), false},
      {"30 after 24 h", counters(30, kNow.addSecs(-24 * 3600)), true},
      {"29 without a day start", counters(29, std::nullopt), true},
      {"30 without a day start", counters(30, std::nullopt), false},
  };
  for (const Case& c : cases) EXPECT_EQ(RouteRepositoryImpl::dayAllowsRoute(c.counters, kNow), c.allowed) << c.name;

  EXPECT_TRUE(RouteRepositoryImpl::recordIsClimb({{"attempts", 1}}));
  EXPECT_TRUE(RouteRepositoryImpl::recordIsClimb({{"sent", true}}));
  // Types are strict here, unlike in RouteStat::fromMap, which reads the string "TRUE" as sent and
  // "4" as four attempts. The string "true" with 0 attempts, or the string "3", does not make a
  // climb.
  EXPECT_FALSE(RouteRepositoryImpl::recordIsClimb({{"sent", "true"}, {"attempts", 0}}));
  EXPECT_FALSE(RouteRepositoryImpl::recordIsClimb({{"attempts", "3"}}));
}

// Adds file storage and an optional provider scope to the accounts fixture. Tests seed documents
// with serverWrite, act through repository() or the providers, wait with finish() or settle(), and
// then read the server's copy with stored().
class RoutesTest : public auth::test::AccountsTest {
 protected:
  RoutesTest() {
    // The rate limits are state shared across tests in the process, so each test starts by
    // clearing what an earlier one left.
    core::RateLimits::resetForTest();
    // The program's registered storage rules, reading the test backend's documents.
    files_ = std::make_unique<platform::backend::files::FileService>(
        testBackend_.filePath("files"), "bucket", *accounts_, platform::backend::BackendRegistry::storageRules());
    files_->setDocumentAccess(server_->documentAccess());
    // The base address becomes part of every download URL this storage hands out. The restart test
    // below depends on that when it rewrites the port.
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    backend_.auth = auth_.get();
  }
  ~RoutesTest() override {
    // The subscriptions belong to the scope's container, so they go before it. A test that never
    // opened a scope leaves scope_ null, and deleting null does nothing.
    keep_.clear();
    delete scope_;
  }
  // Needed only by tests that read providers; those that use the repository alone skip it.
  // Overrides given in extra are added after the fixture's own.
  void openScope(std::vector<platform::state::Override> extra = {}) {
    // The auth repository is wrapped in a shared_ptr with an empty owner, so the container can use
    // it but never deletes it; the fixture's repository_ remains the owner.
    std::vector<platform::state::Override> overrides{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        core::storageProvider.overrideWithValue(storage_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository_.get())),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_)};
    for (auto& o : extra) overrides.push_back(std::move(o));
    scope_ = new platform::state::ProviderScope(std::make_unique<ProviderContainer>(std::move(overrides)));
    // The callback does nothing on purpose: the subscription is there to keep the current user
    // provider listened to until keep_ is cleared.
    keep_.push_back(c().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
  }
  ProviderContainer& c() { return scope_->container(); }
  // Builds a new repository on each call from the current storage_, so a test that replaces
  // storage_ gets the new one from then on. The result is usually a temporary, and the operation
  // started on it may outlive it.
  RouteRepositoryImpl repository() { return RouteRepositoryImpl(*db_, auth_.get(), storage_.get()); }
  // A missing document reads as an empty map. A check that some field is absent would therefore
  // also pass when the document does not exist, and needs a positive check beside it.
  Map stored(const QString& path) {
    const auto doc = serverDocument(path);
    return doc ? doc->data : Map();
  }
  // The wallId field is w1 even when a test stores the data under another wall, so the path and
  // not the field tells where such a route lives. createdMicros decides the order in the lists.
  Map routeData(const QString& creator, const QString& name, qint64 createdMicros, bool hidden = false) {
    return Map{{"wallId", "w1"},       {"name", name},     {"grade", "6A"},
               {"creatorId", creator}, {"hidden", hidden}, {"createdAt", Timestamp::fromMicros(createdMicros)}};
  }
  template <typename T>
  void finish(const T& out) {
    // Waits for a captured operation by polling. The assertion after the loop returns from this
    // helper only, so after a timeout the calling test goes on to its next line.
    platform::async::test::processEventsUntil(
        [&] {
          // The operation may wait on real events as well as on the test's clock, which stands
          // still unless moved, so each poll also moves it by 1 ms.
          advance(std::chrono::milliseconds(1));
          return out->done;
        },
        20000);
    ASSERT_TRUE(out->done);
  }

  std::unique_ptr<platform::backend::files::FileService> files_;
  // Built on a reference to files_, so it is declared after it: members are destroyed in reverse
  // order, and the storage goes first.
  std::unique_ptr<platform::storage::Storage> storage_;
  auth::AccountsBackend backend_;
  platform::device::MemoryPreferencesStore prefs_;
  // Owned through a raw pointer and deleted in the destructor body, where its order against keep_
  // is explicit.
  platform::state::ProviderScope* scope_ = nullptr;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(RoutesTest, WallRoutesShowWhatTheViewerMaySee) {
  openScope(
      {moderation::contentShieldProvider.overrideWithValue(core::ContentShield({QStringLiteral("blocked")}, {}))});
  const QString uid = signInAs("Ada", "ada@example.org");
  // "mine" is hidden but belongs to the viewer, so it stays in the list. "withBlocked" has a
  // creator who is not blocked; its co-author alone is enough to remove it.
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", "owner"}, {"routeCount", 0}, {"hidden", false}}),
               Write::set("walls/w1/routes/mine", routeData(uid, "Mine", 3, true)),
               Write::set("walls/w1/routes/visible", routeData("other", "Visible", 2)),
               Write::set("walls/w1/routes/withBlocked", [&] {
                 Map m = routeData("other", "Co", 1);
                 m.insert("coAuthorIds", Array{"blocked"});
                 return m;
               }())});
  keep_.push_back(c().listen(wallRoutesProvider("w1"), [](const auto*, const auto&) {}));
  settle();
  const auto value = c().read(wallRoutesProvider("w1"));
  ASSERT_NE(value.valueOrNull(), nullptr) << (value.hasError() ? "error" : "loading");
  QStringList ids;
  for (const ClimbingRoute& r : *value.valueOrNull()) ids.append(r.id);
  // The order follows createdAt from newest to oldest: 3 for "mine", then 2 for "visible".
  EXPECT_EQ(ids, QStringList({"mine", "visible"}));
}

TEST_F(RoutesTest, MadeRoutesMergeTheCreatorAndCoAuthorQueries) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", "owner"}, {"routeCount", 0}, {"hidden", false}}),
               Write::set("walls/w2", {{"name", "W2"}, {"creatorId", "owner"}, {"routeCount", 0}, {"hidden", false}})});
  QList<Write> seed;
  // Creation times are 100000, 101000 and 102000 microseconds, so own2 is the newest of the three.
  // "both" at 50000 is older and "co" at 200000 newer than all of them.
  for (int i = 0; i < 3; ++i)
    seed << Write::set(QStringLiteral("walls/w1/routes/own%1").arg(i), routeData(uid, "Own", (100 + i) * 1000));
  // Creator and co-author are the same user, so this route matches both queries.
  Map both = routeData(uid, "Both", 50'000);
  both.insert("coAuthorIds", Array{uid});
  seed << Write::set("walls/w2/routes/both", both);
  // Made by someone else, so only the co-author query can find it.
  Map co = routeData("other", "Co", 200'000);
  co.insert("coAuthorIds", Array{uid});
  seed << Write::set("walls/w2/routes/co", co);
  serverWrite(seed);

  // Two queries feed one stream and may answer at different moments, so every emission is kept but
  // only the last one is compared.
  std::vector<QStringList> seen;
  auto sub = watchMadeRoutes(*db_, uid, 4).listen([&](const QList<platform::docdb::DocumentSnapshot>& docs) {
    QStringList ids;
    for (const auto& d : docs) ids.append(d.id());
    seen.push_back(ids);
  });
  settle();
  ASSERT_FALSE(seen.empty());
  // Newest first, "both" once, cut at the limit.
  EXPECT_EQ(seen.back(), QStringList({"co", "own2", "own1", "own0"}));
}

TEST_F(RoutesTest, RouteOrdersAndTheClimbScope) {
  openScope();
  platform::state::ProviderScope* scope = scope_;
  // Each pair is a wall and a route. A blank wall or an empty route drops the pair, so r2 and the
  // w2 entry vanish. The two that remain lie on different walls, so wallId is empty and wallIds
  // runs parallel to routeIds.
  publishRouteOrder(scope, {{"w1", "r1"}, {"  ", "r2"}, {"w2", ""}, {"w3", "r3"}});
  const std::optional<RouteOrder> order = c().read(routeOrderProvider);
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(order->wallId, "");
  EXPECT_EQ(order->routeIds, QStringList({"r1", "r3"}));
  EXPECT_EQ(order->wallIds, QStringList({"w1", "w3"}));

  EXPECT_EQ(c().read(effectiveClimbScopeProvider), ClimbScope::all);
  c().notifier(climbScopeProvider).set(ClimbScope::outdoor);
  settle();
  // The choice is stored under its name, in the form that climbScopeFromName reads back.
  EXPECT_EQ(prefs_.getString("climb_scope_v1"), "outdoor");
  // Outdoor areas are off in this build: statistics still count everything.
  EXPECT_EQ(c().read(effectiveClimbScopeProvider), ClimbScope::all);
  auto canCreate = capture(platform::state::futureOf(c(), canCreateRouteProvider));
  settle();
  EXPECT_EQ(canCreate->value, false);  // signed out
}

TEST_F(RoutesTest, CreateWritesTheRouteOnceAndReportsProgress) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", "owner"}, {"routeCount", 0}, {"hidden", false}})});
  ClimbingRoute route = ClimbingRoute::fromMap("", routeData(uid, "Crimpy", 1), kNow);
  route.generator = true;
  route.coAuthorIds = {"c1"};
  route.coAuthorNames = {"Cy"};
  QList<double> progress;
  // No id is given, so the repository chooses one and returns it; the document is looked up by
  // that result. The last argument lists photos that already have a URL and need no upload.
  auto out =
      capture(repository().create(route, [&](double f) { progress.append(f); }, std::nullopt, {}, {"shared.jpg"}));
  finish(out);
  ASSERT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  // With no files to upload, progress goes straight to 0.95 and reaches 1.0 at the end. Comparing
  // the whole list also catches a repeated or missing report.
  EXPECT_EQ(progress, QList<double>({0.95, 1.0}));
  const Map doc = stored("walls/w1/routes/" + *out->value);
  // The revision starts at 1 on creation, and each update raises it by one.
  EXPECT_EQ(doc.value("syncRevision"), Value(1));
  EXPECT_EQ(doc.value("updatedBy"), Value(uid));
  // The route handed to create names a co-author, yet the new document must not carry the field.
  EXPECT_FALSE(doc.contains("coAuthorIds"));
  EXPECT_EQ(doc.value("imageUrls").toArray(), Array({"shared.jpg"}));
  // Only the type is checked, since the time itself is set during the write.
  EXPECT_EQ(doc.value("visibleSince").type(), platform::docdb::ValueType::Timestamp);
}

TEST_F(RoutesTest, TwoEditorsFromOneBaseLoseNoChange) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", false}})});
  auto created =
      capture(repository().create(ClimbingRoute::fromMap("", routeData(uid, "Base", 1), kNow), {}, "r1", {}, {}));
  finish(created);
  ASSERT_FALSE(created->error) << platform::async::describeError(created->error).toStdString();
  // Both edits below start from this one snapshot. The second is therefore out of date when it is
  // saved, which is what makes the merge necessary.
  const ClimbingRoute base = ClimbingRoute::fromMap("r1", stored("walls/w1/routes/r1"), kNow);

  // The first editor renames and tags; the second, from the same base, regrades and tags too.
  auto first = capture(
      repository().update(base.copyWith({.name = "Renamed", .tags = QStringList{"crimp"}}), base, uid, {}, {}, {}));
  finish(first);
  ASSERT_FALSE(first->error) << platform::async::describeError(first->error).toStdString();
  // Moves the test's clock so that the two edits do not fall on the same instant.
  advance(std::chrono::seconds(1));
  auto second = capture(
      repository().update(base.copyWith({.grade = "7A", .tags = QStringList{"sloper"}}), base, uid, {}, {}, {}));
  finish(second);
  ASSERT_FALSE(second->error) << platform::async::describeError(second->error).toStdString();
  const Map doc = stored("walls/w1/routes/r1");
  EXPECT_EQ(doc.value("name"), Value("Renamed"));
  EXPECT_EQ(doc.value("grade"), Value("7A"));
  // Both editors changed the tags, so the additions are joined and the field is recorded as a
  // conflict. Name and grade were each changed by one editor only, so they merge without being
  // listed.
  EXPECT_EQ(doc.value("tags").toArray(), Array({"crimp", "sloper"}));
  EXPECT_EQ(doc.value("lastConflictFields").toArray(), Array({"tags"}));
  // Creation gives 1, the first update 2 and the second 3.
  EXPECT_EQ(doc.value("syncRevision"), Value(3));
  EXPECT_EQ(doc.value("createdAt"), stored("walls/w1/routes/r1").value("createdAt"));

  // A vanished route is a user-facing error before anything is written.
  serverWrite({Write::remove("walls/w1/routes/r1")});
  auto gone = capture(repository().update(base, base, uid, {}, {}, {}));
  finish(gone);
  EXPECT_TRUE(gone->failedWith<core::UserFacingException>());
}

TEST_F(RoutesTest, ACoAuthorsEditOnAnotherDeviceMergesWithTheCreatorsEdit) {
  // Bob signs in on a device of his own (its own session and database client).
  platform::auth::AuthClient bobAuth(*accounts_, testBackend_.filePath("bob-session.json"));
  core::AuthTokenSource bobTokens(bobAuth);
  auto signingIn = capture(bobAuth.signInWithCredential(googleCredentialFor("Bob", "bob@example.org")));
  settle();
  ASSERT_TRUE(signingIn->done && !signingIn->error);
  const QString bobUid = bobAuth.currentUser()->uid;
  auto bob = testBackend_.makeClient(bobTokens, "bob.db");

  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", false}})});
  Map data = routeData(uid, "Base", 1);
  data.insert("coAuthorIds", Array{bobUid});
  auto created = capture(repository().create(ClimbingRoute::fromMap("", data, kNow), {}, "r1", {}, {}));
  finish(created);
  ASSERT_FALSE(created->error) << platform::async::describeError(created->error).toStdString();

  // Bob's device reads the route and keeps listening to the wall's routes.
  RouteRepositoryImpl bobs(*bob->db, &bobAuth, nullptr);
  // Declared before the subscription, whose callback writes to it by reference, so it is destroyed
  // after the subscription.
  QList<ClimbingRoute> bobSees;
  platform::async::Subscription listening =
      bobs.watchByWall("w1").listen([&](const QList<ClimbingRoute>& r) { bobSees = r; });
  testBackend_.settle();
  ASSERT_EQ(bobSees.size(), 1);
  // A copy taken before Ada's edit. The listener replaces bobSees whenever the wall's routes
  // change, so reading it later would give Bob the renamed route as his base and there would be
  // nothing to merge.
  const ClimbingRoute bobBase = bobSees.front();

  // Ada renames and tags on her device; then Bob, still editing from what he read, regrades,
  // describes and tags.
  const ClimbingRoute adaBase = ClimbingRoute::fromMap("r1", stored("walls/w1/routes/r1"), kNow);
  auto first = capture(repository().update(adaBase.copyWith({.name = "Renamed", .tags = QStringList{"crimp"}}), adaBase,
                                           uid, {}, {}, {}));
  finish(first);
  ASSERT_FALSE(first->error) << platform::async::describeError(first->error).toStdString();
  advance(std::chrono::seconds(1));
  // Passes the old base along with the edited copy: fields equal in both count as untouched, so
  // the base name does not overwrite Ada's new one.
  auto second =
      capture(bobs.update(bobBase.copyWith({.grade = "7A", .description = "Sit start", .tags = QStringList{"sloper"}}),
                          bobBase, bobUid, {}, {}, {}));
  finish(second);
  ASSERT_FALSE(second->error) << platform::async::describeError(second->error).toStdString();

  const Map doc = stored("walls/w1/routes/r1");
  EXPECT_EQ(doc.value("name"), Value("Renamed"));
  EXPECT_EQ(doc.value("grade"), Value("7A"));
  EXPECT_EQ(doc.value("description"), Value("Sit start"));
  EXPECT_EQ(doc.value("tags").toArray(), Array({"crimp", "sloper"}));
  // updatedBy follows the last writer, while creatorId stays with Ada.
  EXPECT_EQ(doc.value("updatedBy"), Value(bobUid));
  EXPECT_EQ(doc.value("creatorId"), Value(uid));
  // Both devices show the merged route.
  testBackend_.settle();
  ASSERT_EQ(bobSees.size(), 1);
  EXPECT_EQ(bobSees.front().name, "Renamed");
  EXPECT_EQ(bobSees.front().grade, "7A");
}

TEST_F(RoutesTest, DeletingARouteKeepsSharedPhotosAndLeavingCoAuthorshipBlocks) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", false}})});
  // Uploads a tiny file and returns its download URL, or an empty string if no URL came back.
  auto put = [&](const QString& path) {
    auto uploading = capture(storage_->ref(path).putData("x", {}).result());
    finish(uploading);
    auto url = capture(storage_->ref(path).getDownloadURL());
    settle();
    return url->value.value_or(QString());
  };
  const QString own = put("walls/w1/routes/r1/photo_0.jpg");
  const QString shared = put("walls/w1/cover.jpg");
  // Both photos are handed over as existing URLs. One lies in the route's own folder, the other is
  // the wall's cover, which the route merely shows.
  auto created = capture(
      repository().create(ClimbingRoute::fromMap("", routeData(uid, "R", 1), kNow), {}, "r1", {}, {own, shared}));
  finish(created);
  ASSERT_FALSE(created->error) << platform::async::describeError(created->error).toStdString();
  auto deleting = capture(repository().deleteRoute("w1", "r1"));
  finish(deleting);
  ASSERT_FALSE(deleting->error) << platform::async::describeError(deleting->error).toStdString();
  EXPECT_FALSE(serverDocument("walls/w1/routes/r1").has_value());
  auto listing = capture(storage_->ref("walls/w1").listAll());
  settle();
  ASSERT_TRUE(listing->value);
  ASSERT_EQ(listing->value->items.size(), 1);
  // The cover must survive, although the deleted route listed it among its photos.
  EXPECT_EQ(listing->value->items[0].fullPath(), "walls/w1/cover.jpg");

  // A slash in the id would turn it into a longer document path. The call ends normally with no
  // route: the outer value holds the result, and the inner one is empty.
  auto refused = capture(repository().getById("w1", "a/b"));
  settle();
  EXPECT_FALSE(refused->value->has_value());
}

// The photos of a route stored by earlier runs name those runs' ports; deleted after a restart on
// another port, the route still takes every one of its files.
TEST_F(RoutesTest, DeletingARouteAfterARestartOnAnotherPortTakesItsFiles) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", false}})});
  auto put = [&](const QString& path) {
    auto uploading = capture(storage_->ref(path).putData("x", {}).result());
    finish(uploading);
    auto url = capture(storage_->ref(path).getDownloadURL());
    settle();
    return url->value.value_or(QString());
  };
  const QString photo = put("walls/w1/routes/r1/photo_0.jpg");
  QString original = put("walls/w1/routes/r1/photo_1_0.jpg");
  const QString cropped = put("walls/w1/routes/r1/photo_1_1.jpg");
  // Three ports are now in play: 1 in this URL, 9 in the other two, and 10 in the storage that
  // deletes them. Matching files by the full address would miss all three.
  original.replace("http://127.0.0.1:9/", "http://127.0.0.1:1/");  // kept by a run before that
  // Written straight to the server to get a photo backup into the document. The original is named
  // only in that backup entry, not in imageUrls, so deletion has to look in both places.
  serverWrite({Write::set("walls/w1/routes/r1",
                          {{"creatorId", uid},
                           {"imageUrls", Array{photo, cropped}},
                           {"photoBackups", Array{Map{{"url", original},
                                                      {"cropped", cropped},
                                                      {"rect", Map{{"l", 0.1}, {"t", 0.1}, {"r", 0.9}, {"b", 0.9}}},
                                                      {"until", qint64(4102444800000)}}}}})});

  // The new storage works on the same files_, so the uploaded files are still there and only the
  // address changes. It must come after the uploads, whose URLs need the old port.
  storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:10");
  auto deleting = capture(repository().deleteRoute("w1", "r1"));
  finish(deleting);
  ASSERT_FALSE(deleting->error) << platform::async::describeError(deleting->error).toStdString();
  auto listing = capture(storage_->ref("walls/w1/routes/r1").listAll());
  settle();
  ASSERT_TRUE(listing->value);
  // Lists the route's own folder, so an empty result covers the photo, the cropped copy and the
  // original.
  EXPECT_TRUE(listing->value->items.isEmpty());
}

// A creation whose write the backend refuses (a second route within the rate limit) leaves none
// of the photos it uploaded.
TEST_F(RoutesTest, AFailedCreationTakesBackThePhotosItUploaded) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "W"}, {"creatorId", "owner"}, {"routeCount", 0}, {"hidden", false}})});
  // A real picture is saved to disk because create takes newly picked photos as file paths, not as
  // URLs.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const QString picked = testBackend_.filePath("picked.png");
  ASSERT_TRUE(image.save(picked));
  auto first =
      capture(repository().create(ClimbingRoute::fromMap("", routeData(uid, "A", 1), kNow), {}, "r1", {picked}, {}));
  finish(first);
  ASSERT_FALSE(first->error) << platform::async::describeError(first->error).toStdString();

  // Comes right after the first creation, with no long step of the clock in between, so the rate
  // limit applies. Two photos are given so that the cleanup has more than one file to remove.
  auto second = capture(
      repository().create(ClimbingRoute::fromMap("", routeData(uid, "B", 1), kNow), {}, "r2", {picked, picked}, {}));
  finish(second);
  ASSERT_TRUE(second->error) << "the backend refuses a second route within seconds";
  EXPECT_FALSE(serverDocument("walls/w1/routes/r2").has_value());
  // Kept outside the polling lambda so that, on a timeout, the check below prints the paths that
  // remained.
  QStringList left;
  // The creation may report its error before the uploaded files are gone, so the folder is listed
  // repeatedly until it is empty or the time runs out.
  platform::async::test::processEventsUntil(
      [&] {
        advance(std::chrono::milliseconds(1));
        auto listing = capture(storage_->ref("walls/w1/routes/r2").listAll());
        settle();
        left.clear();
        if (listing->value)
          for (const auto& item : listing->value->items) left.append(item.fullPath());
        return left.isEmpty();
      },
      5000);
  EXPECT_EQ(left, QStringList());
  // The cleanup must stay within the failed route's folder, even though both routes were given the
  // same picture.
  auto kept = capture(storage_->ref("walls/w1/routes/r1").listAll());
  settle();
  ASSERT_TRUE(kept->value);
  EXPECT_EQ(kept->value->items.size(), 1) << "the first route keeps its photo";
}

}  // namespace
}  // namespace dorv::routes
