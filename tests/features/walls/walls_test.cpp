// Walls over the embedded backend with the program's own rules and triggers: the repository's
// operations and their refusals, the providers the screens read, and the favourites with their
// undo note.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/moderation/content_shield.h"
#include "core/services/rate_limits.h"
#include "core/utils/user_facing_exception.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/walls/data/wall_repository_impl.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/async/errors.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/docdb/query.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/storage/storage.h"
#include "platform/ui/note_host.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::walls {
namespace {

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Query;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// One fixed UTC instant stands in for the present, so the week and deletion windows below come out
// the same on whatever day and in whatever time zone the tests run.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// These checks call static functions that take the present time as an argument, so they need no
// backend, sign-in or fixture.
TEST(WallRulesOfTheClient, HideChunksWeeklyLimitAndTheAuthorsWindow) {
  // 850 splits into two full chunks of 400 and a rest of 50. An exact 400 gives one chunk and no
  // empty one after it.
  EXPECT_EQ(WallRepositoryImpl::chunkSizes(850), QList<int>({400, 400, 50}));
  EXPECT_EQ(WallRepositoryImpl::chunkSizes(1), QList<int>({1}));
  EXPECT_EQ(WallRepositoryImpl::chunkSizes(400), QList<int>({400}));

  // Without a start the key is left out of the map altogether, which is the case the last row of
  // the table needs.
  auto counters = [](qint64 count, std::optional<QDateTime> start) {
    Map m{{"wallsCount", count}};
    if (start) m.insert("wallsWeekStart", Timestamp::fromDateTime(*start));
    return std::optional<Map>(m);
  };
  struct WeekCase {
    const char* name;
    std::optional<Map> counters;
    bool allowed;
  };
  // With 29 counted the thirtieth wall is still allowed; with 30 the answer depends on the week's
  // start. 6 * 24 + 23 = 167 hours is still inside the week, while exactly 168 hours already opens
  // a new one, so the boundary is inclusive. A full counter without a start is refused, since
  // nothing shows that its week is over.
  const WeekCase weeks[] = {
      {"no document", std::nullopt, true},
      {"29 this week", counters(29, kNow.addDays(-1)), true},
      {"30 after 6 days 23 hours", counters(30, kNow.addSecs(-(6 * 24 + 23) * 3600)), false},
      {"30 after exactly 7 days", counters(30, kNow.addDays(-7)), true},
      {"30 without a week start", counters(30, std::nullopt), false},
  };
  for (const WeekCase& c : weeks) EXPECT_EQ(WallRepositoryImpl::weekAllowsWall(c.counters, kNow), c.allowed) << c.name;

  struct DeleteCase {
    const char* name;
    Map data;
    bool allowed;
  };
  // A wall hidden by a real boolean may go at any age; otherwise the creation time decides, and
  // the window closes between 71 and 73 hours. The third row has no hidden key and is treated as
  // visible. Values of the wrong type grant nothing: the text time lies only an hour before kNow
  // and is still refused, and the text "true" does not make a five-day-old wall count as hidden.
  const DeleteCase deletes[] = {
      {"hidden, a year old", {{"hidden", true}, {"createdAt", Timestamp::fromDateTime(kNow.addDays(-365))}}, true},
      {"visible, 71 hours",
       {{"hidden", false}, {"createdAt", Timestamp::fromDateTime(kNow.addSecs(-71 * 3600))}},
       true},
      {"visible, 73 hours", {{"createdAt", Timestamp::fromDateTime(kNow.addSecs(-73 * 3600))}}, false},
      {"creation time as text", {{"createdAt", "2026-05-04T09:00:00Z"}}, false},
      {"hidden as text", {{"hidden", "true"}, {"createdAt", Timestamp::fromDateTime(kNow.addDays(-5))}}, false},
  };
  for (const DeleteCase& c : deletes)
    EXPECT_EQ(WallRepositoryImpl::authorMayDeleteWall(c.data, kNow), c.allowed) << c.name;
}

TEST(WallRulesOfTheClient, UpdateNeverRewritesTheCreationTimeOrTheRouteCount) {
  // The entity is given a route count of 12 so that its absence from the update fields shows it
  // was left out, not that there was nothing to write.
  WallEntity w = WallEntity::fromMap("w1", {{"name", "North"}, {"routeCount", 12}}, kNow);
  const Map fields = WallRepositoryImpl::updateFields(w);
  EXPECT_FALSE(fields.contains("createdAt"));
  EXPECT_FALSE(fields.contains("routeCount"));
  EXPECT_EQ(fields.value("name"), Value("North"));
  // The retired keys must still be present in the update, each carrying a transform instead of a
  // plain value.
  for (const char* retired : {"wallType", "sectorName", "rockBio"})
    EXPECT_TRUE(fields.value(retired).isTransform()) << retired;
}

// A places client whose searches the test answers.
class FakePlaces final : public GooglePlacesService {
 public:
  // The name is recorded first, then the task stays suspended until the test completes the
  // matching entry in answers. That lets a test start a second lookup while the first is still
  // waiting. The stored completer and the local one share their state, so completing the copy in
  // the list resumes this task.
  platform::async::Task<QList<GooglePlaceCandidate>> searchPlaces(GooglePlaceQuery search) override {
    searched.append(search.name);
    platform::async::Completer<QList<GooglePlaceCandidate>> answer;
    answers.append(answer);
    co_return co_await answer.future();
  }
  // Photos are answered without waiting. The requested number is recorded as it arrives, so a test
  // can see the limit the caller really passed on.
  platform::async::Task<QList<GooglePlacePhoto>> fetchPlacePhotos(QString placeId, int maxPhotos) override {
    fetched.append(qMakePair(placeId, maxPhotos));
    co_return QList<GooglePlacePhoto>{{QStringLiteral("https://photos.example.org/") + placeId}};
  }
  QStringList searched;
  QList<platform::async::Completer<QList<GooglePlaceCandidate>>> answers;
  QList<QPair<QString, int>> fetched;
};

// Adds file storage, a places client and an optional provider scope to the accounts fixture, which
// supplies the database, sign-in and server. Tests act through repository() or the providers and
// then check the result on the server side with stored(), serverDocument() and storedFiles(), so a
// client's own view never vouches for itself.
class WallsTest : public auth::test::AccountsTest {
 protected:
  // Both resets clear state that lives as long as the process; without them a test would inherit
  // the limits and place lookups of the one that ran before it.
  WallsTest() {
    core::RateLimits::resetForTest();
    AutoPlaceLookups::instance().reset();
    // The program's registered storage rules, reading the test backend's documents.
    files_ = std::make_unique<platform::backend::files::FileService>(
        testBackend_.filePath("files"), "bucket", *accounts_, platform::backend::BackendRegistry::storageRules());
    files_->setDocumentAccess(server_->documentAccess());
    // The last argument becomes the start of every download URL this storage hands out. The
    // restart test relies on that when it swaps the port in a stored URL.
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    backend_.auth = auth_.get();
    places_ = std::make_shared<FakePlaces>();
  }
  // The subscriptions go first because they were made on the container that the scope owns. This
  // body also runs before the base class is torn down, so the database and accounts the providers
  // point to still exist. Without openScope() the pointer is null and the delete does nothing.
  ~WallsTest() override {
    keep_.clear();
    delete scope_;
  }
  // Call it at most once in a test, and before c(), which dereferences scope_. Extra overrides are
  // appended after the standard ones.
  void openScope(std::vector<platform::state::Override> extra = {}) {
    // The overrides point at objects the fixture owns. The authentication repository is wrapped in
    // a shared_ptr built from an empty one, which has no control block, so the container can drop
    // its copy without deleting repository_.
    std::vector<platform::state::Override> overrides{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        core::storageProvider.overrideWithValue(storage_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository_.get())),
        googlePlacesServiceProvider.overrideWithValue(std::shared_ptr<GooglePlacesService>(places_))};
    for (auto& o : extra) overrides.push_back(std::move(o));
    scope_ = new platform::state::ProviderScope(std::make_unique<ProviderContainer>(std::move(overrides)));
    scope_->resize(480, 800);
    scope_->show();
    keep_.push_back(c().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
  }
  ProviderContainer& c() { return scope_->container(); }
  // Built anew from the current storage_ on each call, so a test that replaces storage_ gets a
  // repository on the new one the next time it asks.
  WallRepositoryImpl repository() { return WallRepositoryImpl(*db_, auth_.get(), storage_.get()); }

  // Writes a real, decodable image, because the upload path re-encodes what it is given. Pictures
  // with the same name overwrite each other, so each photo in a test gets its own name.
  QString picture(const QString& name) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = testBackend_.filePath(name + ".png");
    image.save(path);
    return path;
  }
  // Photos are re-encoded on a worker thread: wait for the task, stepping the fake clock.
  template <typename T>
  void finish(const T& out) {
    // Each poll moves the fake clock by one millisecond, so timers of the task can fire while the
    // real worker thread gets time to finish. settle() alone is used where no photo is processed.
    platform::async::test::processEventsUntil(
        [&] {
          advance(std::chrono::milliseconds(1));
          return out->done;
        },
        20000);
    // A failed assertion here leaves only this helper, not the calling test, which therefore still
    // has to check the error or value itself.
    ASSERT_TRUE(out->done);
  }
  // Walks the folder recursively, as a listing returns the files directly inside it and its
  // subfolders separately. The result is sorted, so tests can address files by position: cover.jpg
  // comes before anything in gallery/. A listing that fails gives an empty list.
  QStringList storedFiles(const QString& folder) {
    auto list = capture(storage_->ref(folder).listAll());
    settle();
    QStringList paths;
    if (list->value)
      for (const auto& item : list->value->items) paths.append(item.fullPath());
    // The empty container of the same type lets the loop run zero times when the listing brought
    // no value.
    for (const auto& prefix : list->value ? list->value->prefixes : decltype(list->value->prefixes){})
      paths.append(storedFiles(prefix.fullPath()));
    paths.sort();
    return paths;
  }
  WallEntity form(const QString& creator, const QString& name, bool hidden = false) {
    WallEntity w;
    w.name = name;
    w.creatorId = creator;
    w.creatorName = QStringLiteral("Ada");
    w.createdAt = kNow;
    w.hidden = hidden;
    return w;
  }
  // Clears the client's rate limits before the call and the backend's record after it, so one test
  // can create several walls in a row. On failure it reports the error and returns an empty id,
  // which callers should check before building paths from it.
  QString created(const WallEntity& wall, std::optional<QString> cover = std::nullopt, QStringList gallery = {}) {
    core::RateLimits::resetForTest();
    auto out = capture(repository().create(wall, cover, gallery, std::nullopt, false));
    finish(out);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    // The backend spaces creations a minute apart by its own clock: start the next one afresh.
    serverWrite({Write::remove("rateLimits/" + wall.creatorId)});
    return out->value.value_or(QString());
  }
  // A missing document reads as an empty map, the same as a document without fields. Use
  // serverDocument() where the test is about whether the document exists.
  Map stored(const QString& path) {
    const auto doc = serverDocument(path);
    return doc ? doc->data : Map();
  }

  // Declared before storage_, which is constructed with a reference to it: members are destroyed
  // in reverse order, so the storage goes before the file service it uses.
  std::unique_ptr<platform::backend::files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  auth::AccountsBackend backend_;
  std::shared_ptr<FakePlaces> places_;
  platform::state::ProviderScope* scope_ = nullptr;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(WallsTest, CreateUploadsCoverAndGalleryAndWritesTheWallOnce) {
  const QString uid = signInAs("Ada", "ada@example.org");
  const QString id = created(form(uid, "North"), picture("cover"), {picture("g1"), picture("g2")});
  ASSERT_FALSE(id.isEmpty());
  const QStringList files = storedFiles("walls/" + id);
  ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
  EXPECT_EQ(files[0], "walls/" + id + "/cover.jpg");
  // Gallery files are named by a shared prefix, an underscore and a position. The last path part
  // is cut out first and then everything before its underscore, giving the prefix that both files
  // must carry. Positions start at 1.
  const QString ms = files[1].section('/', -1).section('_', 0, 0);
  EXPECT_EQ(files[1], "walls/" + id + "/gallery/" + ms + "_1.jpg");
  EXPECT_EQ(files[2], "walls/" + id + "/gallery/" + ms + "_2.jpg");

  const Map wall = stored("walls/" + id);
  EXPECT_EQ(wall.value("hidden"), Value(false));
  EXPECT_EQ(wall.value("visibleSince").type(), platform::docdb::ValueType::Timestamp);
  EXPECT_EQ(wall.value("routeCount"), Value(0));
  // The list holds the cover as well as the two gallery photos, hence three.
  EXPECT_EQ(wall.value("photoUrls").toArray().size(), 3);
  EXPECT_TRUE(wall.value("imageUrl").toString().contains("cover.jpg"));
  // The backend counted it.
  EXPECT_EQ(stored("userCounters/" + uid).value("wallsCount"), Value(1));

  // Without a cover the first gallery photo becomes the cover; a hidden wall has no visibleSince.
  const QString second = created(form(uid, "South", true), std::nullopt, {picture("g3"), picture("g4")});
  const QStringList more = storedFiles("walls/" + second);
  // Two photos make two files: g3 is stored as the cover and not a second time in the gallery, and
  // g4 takes position 1.
  ASSERT_EQ(more.size(), 2);
  EXPECT_EQ(more[0], "walls/" + second + "/cover.jpg");
  EXPECT_TRUE(more[1].endsWith("_1.jpg"));
  EXPECT_EQ(stored("walls/" + second).value("hidden"), Value(true));
  EXPECT_FALSE(stored("walls/" + second).contains("visibleSince"));

  const QString bare = created(form(uid, "Bare"));
  EXPECT_EQ(stored("walls/" + bare).value("photoUrls").toArray().size(), 0);
  EXPECT_TRUE(stored("walls/" + bare).value("imageUrl").isNull());
}

TEST_F(WallsTest, AddPhotosKeepsThePersonLimitAndTheCapBeforeUploading) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The slashes of the storage path are written as %2F in a download URL. The file name begins
  // with the user's id, which marks the three photos below as this person's own although the wall
  // belongs to someone else.
  const QString own = "http://127.0.0.1:9/v0/b/bucket/o/walls%2Fw1%2Fgallery%2F" + uid + "_1_";
  serverWrite({Write::set("walls/w1", {{"name", "W"},
                                       {"creatorId", "someone"},
                                       {"routeCount", 0},
                                       {"hidden", false},
                                       {"imageUrl", "main.jpg"},
                                       {"photoUrls", Array{own + "0.jpg", own + "1.jpg", own + "2.jpg"}}})});
  // Three own photos are there and four are offered, but only two are stored: 3 + 2 reaches the
  // limit of five. The surplus is dropped without an error. The list then holds 3 old photos, the
  // main picture and 2 new ones, six in all.
  auto adding = capture(repository().addPhotos("w1", {picture("a"), picture("b"), picture("c"), picture("d")}));
  finish(adding);
  ASSERT_FALSE(adding->error) << platform::async::describeError(adding->error).toStdString();
  EXPECT_EQ(storedFiles("walls/w1/gallery").size(), 2);
  const Array photos = stored("walls/w1").value("photoUrls").toArray();
  ASSERT_EQ(photos.size(), 6);
  EXPECT_EQ(photos[3], Value("main.jpg"));  // the main picture moves into the list ahead of the new ones
  EXPECT_EQ(stored("walls/w1").value("imageUrl"), Value("main.jpg"));

  // Five own photos now: refused before anything is uploaded.
  auto refused = capture(repository().addPhotos("w1", {picture("e")}));
  finish(refused);
  EXPECT_TRUE(refused->failedWith<core::UserFacingException>());
  EXPECT_EQ(storedFiles("walls/w1/gallery").size(), 2);

  // None of these names carries the user's id, so the personal limit is not what stops the upload;
  // the list is full for everyone.
  Array full;
  for (int i = 0; i < WallRepositoryImpl::kStoredPhotoCap; ++i) full.append(QStringLiteral("p%1.jpg").arg(i));
  serverWrite(
      {Write::set("walls/w2", {{"name", "Full"}, {"creatorId", "someone"}, {"routeCount", 0}, {"photoUrls", full}})});
  auto capped = capture(repository().addPhotos("w2", {picture("f")}));
  finish(capped);
  EXPECT_TRUE(capped->error);
  EXPECT_TRUE(storedFiles("walls/w2").isEmpty());
  EXPECT_EQ(stored("walls/w2").value("photoUrls").toArray().size(), WallRepositoryImpl::kStoredPhotoCap);

  auto missing = capture(repository().addPhotos("nope", {picture("g")}));
  finish(missing);
  EXPECT_TRUE(missing->failedWith<platform::async::StateError>());
}

TEST_F(WallsTest, UpdateKeepsCreationTimeAndRouteCount) {
  const QString uid = signInAs("Ada", "ada@example.org");
  const QString id = created(form(uid, "North"));
  serverWrite({Write::update("walls/" + id, {{"routeCount", 7}})});
  const Value createdAt = stored("walls/" + id).value("createdAt");
  // The edited copy carries an outdated route count and a shifted creation time, while the server
  // already holds 7 routes. If the update wrote either field, the checks at the end would show it.
  WallEntity edited = WallEntity::fromMap(id, stored("walls/" + id), kNow.addDays(3));
  edited.name = "North Face";
  edited.routeCount = 2;
  edited.createdAt = kNow.addDays(3);
  auto updating = capture(repository().update(edited));
  settle();
  ASSERT_TRUE(updating->done);
  EXPECT_FALSE(updating->error) << platform::async::describeError(updating->error).toStdString();
  const Map after = stored("walls/" + id);
  EXPECT_EQ(after.value("name"), Value("North Face"));
  EXPECT_EQ(after.value("routeCount"), Value(7));
  EXPECT_EQ(after.value("createdAt"), createdAt);
}

TEST_F(WallsTest, IdsThatAreNotOnePathSegmentNameNoWall) {
  signInAs("Ada", "ada@example.org");
  // This document really exists, so an id joined unchecked into a path would reach a route instead
  // of a wall.
  serverWrite({Write::set("walls/a/routes/b", {{"name", "route"}})});
  // The long id has no slash and is refused for its length alone. Reading a bad id completes with
  // no wall and no error, while deleting one fails with a StateError.
  for (const QString& id : {QStringLiteral("a/routes/b"), QStringLiteral("../x"), QString(), QString(129, 'a')}) {
    auto got = capture(repository().getById(id));
    settle();
    ASSERT_TRUE(got->done);
    EXPECT_FALSE(got->error);
    EXPECT_FALSE(got->value->has_value()) << id.toStdString();
    auto deleting = capture(repository().deleteWall(id, true));
    settle();
    EXPECT_TRUE(deleting->failedWith<platform::async::StateError>()) << id.toStdString();
  }
  EXPECT_TRUE(serverDocument("walls/a/routes/b").has_value());
}

TEST_F(WallsTest, DeletionCascadeRemovesOnlyTheWallsOwnFiles) {
  const QString uid = signInAs("Ada", "ada@example.org");
  const QString id = created(form(uid, "North"), picture("cover"), {picture("g1")});
  // A generator file and a route photo in the wall's folder, a file of another wall linked by the route.
  auto put = [&](const QString& path) {
    platform::storage::SettableMetadata jpeg;
    jpeg.contentType = QStringLiteral("image/jpeg");
    auto uploading = capture(storage_->ref(path).putData("x", jpeg).result());
    finish(uploading);
    return capture(storage_->ref(path).getDownloadURL());
  };
  auto generatorUrl = put("walls/" + id + "/generator/g.jpg");
  auto routeUrl = put("walls/" + id + "/routes/r1/p.jpg");
  auto foreignUrl = put("walls/other/cover.jpg");
  // put() only starts the request for the URL, so all three must be finished here before their
  // values are dereferenced below.
  settle();
  // The route links one file of its own, one in another wall's folder and one under generator/. A
  // link alone must not be enough to delete a file. The comment lies one level below the route, so
  // the cascade has to go deeper than the wall's direct children.
  serverWrite({Write::set("walls/" + id + "/routes/r1",
                          {{"creatorId", uid},
                           {"imageUrls", Array{*routeUrl->value, *foreignUrl->value, *generatorUrl->value}}}),
               Write::set("walls/" + id + "/routes/r1/comments/c1", {{"text", "nice"}})});
  auto deleting = capture(repository().deleteWall(id));
  finish(deleting);
  ASSERT_FALSE(deleting->error) << platform::async::describeError(deleting->error).toStdString();
  EXPECT_FALSE(serverDocument("walls/" + id).has_value());
  EXPECT_FALSE(serverDocument("walls/" + id + "/routes/r1").has_value());
  EXPECT_FALSE(serverDocument("walls/" + id + "/routes/r1/comments/c1").has_value());
  // The cover, the gallery photo and the route photo are gone. The generator file stays even
  // though it lies in the wall's folder and the route links it.
  EXPECT_EQ(storedFiles("walls/" + id), QStringList({"walls/" + id + "/generator/g.jpg"}));
  EXPECT_EQ(storedFiles("walls/other"), QStringList({"walls/other/cover.jpg"}));
}

// The program starts again on another port between the upload and the deletion: every stored URL
// names the old address, and one photo was stored by a run before that (a document as an older
// run left it). The cascade still finds and deletes every file of the wall and its routes.
TEST_F(WallsTest, TheCascadeAfterARestartOnAnotherPortTakesTheFilesOfEveryRun) {
  const QString uid = signInAs("Ada", "ada@example.org");
  const QString id = created(form(uid, "North"), picture("cover"), {picture("g1"), picture("g2")});
  auto put = [&](const QString& path) {
    auto uploading = capture(storage_->ref(path).putData("x", {}).result());
    finish(uploading);
    auto url = capture(storage_->ref(path).getDownloadURL());
    settle();
    return url->value.value_or(QString());
  };
  const QString routePhoto = put("walls/" + id + "/routes/r1/photo_0.jpg");
  QString olderRun = put("walls/" + id + "/gallery/1_0.jpg");
  // Changing the port turns a valid URL into one an earlier run would have stored, while the file
  // itself remains at the same storage path.
  olderRun.replace("http://127.0.0.1:9/", "http://127.0.0.1:1/");
  ASSERT_TRUE(olderRun.startsWith("http://127.0.0.1:1/v0/b/bucket/o/walls%2F"));
  Array photos = stored("walls/" + id).value("photoUrls").toArray();
  photos.append(olderRun);
  serverWrite({Write::update("walls/" + id, {{"photoUrls", photos}}),
               Write::set("walls/" + id + "/routes/r1", {{"creatorId", uid}, {"imageUrls", Array{routePhoto}}})});
  // The cover, two gallery photos, the route photo and the photo of the older run make five.
  // Counting them first ensures the empty list at the end means something was deleted.
  ASSERT_EQ(storedFiles("walls/" + id).size(), 5);

  // The next run: the same files, the web server on another port.
  storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:10");
  // The stored URLs name ports 9 and 1 and this storage uses 10, so comparing addresses would
  // recognise none of them as the wall's files.
  auto deleting = capture(repository().deleteWall(id));
  finish(deleting);
  ASSERT_FALSE(deleting->error) << platform::async::describeError(deleting->error).toStdString();
  EXPECT_FALSE(serverDocument("walls/" + id).has_value());
  EXPECT_EQ(storedFiles("walls/" + id), QStringList());
}

// A creation that fails after its uploads (here the backend refuses a second wall within the
// minute) leaves no file behind.
TEST_F(WallsTest, AFailedCreationTakesBackWhatItUploaded) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // Calls create() directly because created() would remove the backend's rate record, and the
  // refusal of the second wall depends on that record.
  auto first = capture(repository().create(form(uid, "First"), picture("a"), {}, std::nullopt, false));
  finish(first);
  ASSERT_FALSE(first->error) << platform::async::describeError(first->error).toStdString();
  const QStringList before = storedFiles("walls");

  // A cover, a gallery photo and a further picture are passed, so the clean-up has to cover each
  // kind of upload and not just the cover.
  auto second = capture(repository().create(form(uid, "Second"), picture("b"), {picture("c")}, picture("map"), false));
  finish(second);
  ASSERT_TRUE(second->error) << "the backend refuses a second wall within the minute";
  settle();
  // The error can arrive before the uploaded files are removed, so the clock is stepped on to let
  // the removal finish.
  for (int i = 0; i < 50; ++i) advance(std::chrono::milliseconds(1));
  settle();
  // Compared with the earlier listing and not with an empty one: the first wall's cover must
  // survive the clean-up.
  EXPECT_EQ(storedFiles("walls"), before);
}

TEST_F(WallsTest, DeletionRequestsAreTrimmedAndWatched) {
  const QString uid = signInAs("Ada", "ada@example.org");
  const QString id = created(form(uid, "North"));
  std::vector<std::optional<DeletionRequest>> seen;
  // Watching starts before the request is made, so the first value seen is the absence of one and
  // the last is the pending request.
  auto sub = repository().watchDeletionRequest(id).listen([&](const auto& r) { seen.push_back(r); });
  settle();
  // The reason is trimmed before it is cut to 500 characters. Cutting first would keep the two
  // leading spaces and leave only 498 letters.
  auto requesting = capture(repository().requestDeletion(WallEntity::fromMap(id, stored("walls/" + id)),
                                                         "  " + QString(600, 'r') + "  ", "Ada"));
  settle();
  ASSERT_TRUE(requesting->done);
  EXPECT_FALSE(requesting->error) << platform::async::describeError(requesting->error).toStdString();
  const Map request = stored("deleteRequests/" + id);
  EXPECT_EQ(request.value("reason").toString(), QString(500, 'r'));
  EXPECT_EQ(request.value("status"), Value("pending"));
  EXPECT_EQ(request.value("requesterId"), Value(uid));
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen.front().has_value());
  ASSERT_TRUE(seen.back().has_value());
  EXPECT_TRUE(seen.back()->isPending());
}

TEST_F(WallsTest, AllWallsShowsWhatTheViewerMaySee) {
  openScope({moderation::contentShieldProvider.overrideWithValue(
      core::ContentShield({QStringLiteral("blocked")}, {QStringLiteral("walls/reported")}))});
  // Signed out: one empty list.
  settle();
  // Signed out, the provider must hold an actual empty list; a null here would mean it is still
  // loading or has failed.
  ASSERT_NE(c().read(allWallsProvider).valueOrNull(), nullptr);
  EXPECT_TRUE(c().read(allWallsProvider).valueOrNull()->isEmpty());
  auto canCreate = capture(platform::state::futureOf(c(), canCreateWallProvider));
  settle();
  EXPECT_EQ(canCreate->value, false);  // signed out

  const QString uid = signInAs("Ada", "ada@example.org");
  // The viewer's own wall shows although it is hidden, while another person's hidden wall does
  // not. The shield set up above removes one wall by its path and one by its creator. The wall
  // without a route count does not appear either.
  serverWrite(
      {Write::set("walls/a", {{"name", "A"}, {"creatorId", "other"}, {"routeCount", 5}, {"hidden", false}}),
       Write::set("walls/mine", {{"name", "Mine"}, {"creatorId", uid}, {"routeCount", 1}, {"hidden", true}}),
       Write::set("walls/hiddenOther", {{"name", "H"}, {"creatorId", "other"}, {"routeCount", 9}, {"hidden", true}}),
       Write::set("walls/reported", {{"name", "R"}, {"creatorId", "other"}, {"routeCount", 3}}),
       Write::set("walls/byBlocked", {{"name", "B"}, {"creatorId", "blocked"}, {"routeCount", 2}}),
       Write::set("walls/noCount", {{"name", "N"}, {"creatorId", "other"}})});
  keep_.push_back(c().listen(allWallsProvider, [](const auto*, const auto&) {}));
  settle();
  const auto value = c().read(allWallsProvider);
  ASSERT_NE(value.valueOrNull(), nullptr);
  QStringList ids;
  for (const WallEntity& w : *value.valueOrNull()) ids.append(w.id);
  EXPECT_EQ(ids, QStringList({"a", "mine"}));
}

TEST_F(WallsTest, PlacePhotosLookUpAnIndoorWallOnceAndShareTheSearch) {
  openScope();
  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "someone"}, {"routeCount", 0}})});
  WallPlaceQuery query{
      false, 48.1, 17.1, QStringLiteral("Bratislava"), 9, std::nullopt, QStringLiteral("w1"), QStringLiteral("North")};
  WallPlaceQuery fewer = query;
  fewer.maxPhotos = 0;
  // Both lookups start before any answer exists, so the second has to join the search already
  // under way instead of sending its own.
  auto first = capture(detail::resolvedPlacePhotos(places_, db_.get(), query));
  auto second = capture(detail::resolvedPlacePhotos(places_, db_.get(), fewer));
  settle();
  ASSERT_EQ(places_->searched, QStringList({"North"}));  // one search for both
  places_->answers.first().complete(
      QList<GooglePlaceCandidate>{{"ChIJfirst", "North gym", std::nullopt}, {"ChIJsecond", "", std::nullopt}});
  settle();
  ASSERT_TRUE(first->done && second->done);
  // The first candidate is taken for both. Each caller keeps its own photo limit, brought into
  // range: 9 becomes 5 and 0 becomes 1.
  EXPECT_EQ(places_->fetched, (QList<QPair<QString, int>>{{"ChIJfirst", 5}, {"ChIJfirst", 1}}));
  EXPECT_EQ(stored("walls/w1").value("placeId"), Value("ChIJfirst"));
  // Known now: no second search.
  auto again = capture(detail::resolvedPlacePhotos(places_, db_.get(), query));
  settle();
  EXPECT_EQ(places_->searched.size(), 1);

  // The marker, blanks around it, and outdoor walls never search.
  for (const WallPlaceQuery& q : {WallPlaceQuery{false, {}, {}, {}, 3, QStringLiteral(" none "), "w2", "X"},
                                  WallPlaceQuery{true, {}, {}, {}, 3, std::nullopt, "w3", "Y"}}) {
    auto out = capture(detail::resolvedPlacePhotos(places_, db_.get(), q));
    settle();
    ASSERT_TRUE(out->done);
    EXPECT_TRUE(out->value->isEmpty());
  }
  EXPECT_EQ(places_->searched.size(), 1);

  // Nothing found: remembered until the cache is cleared; a failing search is repeated.
  WallPlaceQuery empty{false, {}, {}, {}, 2, std::nullopt, "w4", "Nowhere"};
  // The search count tells the cases apart: this lookup makes it 2, the repeat leaves it at 2,
  // clearing the cache lets the next one make it 3, and after that one fails another try makes it
  // 4.
  auto none = capture(detail::resolvedPlacePhotos(places_, db_.get(), empty));
  settle();
  places_->answers.last().complete(QList<GooglePlaceCandidate>());
  settle();
  EXPECT_TRUE(none->value->isEmpty());
  capture(detail::resolvedPlacePhotos(places_, db_.get(), empty));
  settle();
  EXPECT_EQ(places_->searched.size(), 2);
  clearWallPlaceCache("w4");
  auto failing = capture(detail::resolvedPlacePhotos(places_, db_.get(), empty));
  settle();
  ASSERT_EQ(places_->searched.size(), 3);
  places_->answers.last().completeError(std::make_exception_ptr(GooglePlacesException(503, "down")));
  settle();
  ASSERT_TRUE(failing->done);
  // A failed search looks like an empty result to the caller, not like an error. Only the next
  // lookup shows the difference, because it searches again.
  EXPECT_TRUE(failing->value->isEmpty());
  capture(detail::resolvedPlacePhotos(places_, db_.get(), empty));
  settle();
  EXPECT_EQ(places_->searched.size(), 4);
}

TEST_F(WallsTest, FavouritesToggleWithAnUndoNote) {
  openScope();
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite(
      {Write::set("walls/w1", {{"name", "North"}, {"creatorId", "someone"}, {"routeCount", 0}, {"hidden", false}})});
  keep_.push_back(c().listen(isWallFavoriteProvider("w1"), [](const auto*, const auto&) {}));
  keep_.push_back(c().listen(wallFavoriteIdsProvider, [](const auto*, const auto&) {}));
  settle();
  EXPECT_FALSE(c().read(isWallFavoriteProvider("w1")));

  // The fourth argument is the current state, not the wanted one: false adds the favourite and
  // true removes it.
  auto adding = capture(toggleWallFavorite(*db_, uid, "w1", false, QStringLiteral("cover.jpg"), "North", scope_));
  settle();
  ASSERT_TRUE(adding->done);
  ASSERT_FALSE(adding->error) << platform::async::describeError(adding->error).toStdString();
  EXPECT_TRUE(c().read(isWallFavoriteProvider("w1")));
  // The document id joins user and wall, so a person has at most one favourite document for a
  // wall.
  const Map doc = stored("favorites/" + uid + "_w1");
  EXPECT_EQ(doc.value("wallName"), Value("North"));
  EXPECT_EQ(doc.value("wallImageUrl"), Value("cover.jpg"));
  const Timestamp firstTime = doc.value("createdAt").toTimestamp();

  auto pins = capture(platform::state::futureOf(c(), wallPinCountProvider("w1")));
  settle();
  EXPECT_EQ(pins->value, 1);

  auto removing = capture(toggleWallFavorite(*db_, uid, "w1", true, QStringLiteral("cover.jpg"), "North", scope_));
  settle();
  ASSERT_TRUE(removing->done);
  EXPECT_FALSE(serverDocument("favorites/" + uid + "_w1").has_value());
  EXPECT_FALSE(c().read(isWallFavoriteProvider("w1")));
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(scope_);
  EXPECT_EQ(host->currentText(), core::l10nOf(scope_).favoriteRemovedNote());

  // Undo adds it back with a newer time.
  advance(std::chrono::seconds(2));
  QPushButton* undo = nullptr;
  for (QPushButton* b : host->noteWidget()->findChildren<QPushButton*>())
    if (b->text() == core::l10nOf(scope_).commonUndoAction()) undo = b;
  ASSERT_NE(undo, nullptr);
  undo->click();
  settle();
  ASSERT_TRUE(serverDocument("favorites/" + uid + "_w1").has_value());
  EXPECT_GT(stored("favorites/" + uid + "_w1").value("createdAt").toTimestamp().micros, firstTime.micros);

  // Without a context nothing is shown; a favourite with an empty wall id adds nothing to the set.
  host->dismiss();
  auto quiet = capture(toggleWallFavorite(*db_, uid, "w1", true, std::nullopt, "North"));
  settle();
  EXPECT_FALSE(serverDocument("favorites/" + uid + "_w1").has_value());
  EXPECT_TRUE(c().read(wallFavoriteIdsProvider).valueOrNull()->isEmpty());
}

}  // namespace
}  // namespace dorv::walls
