// Duplicating, migrating and deleting competitions: the pure steps as tables, then the whole
// operations through the embedded backend and file storage under the program's registered
// document and storage rules.
#include <gtest/gtest.h>

#include <QImage>
#include <QBuffer>

#include "core/localization/app_strings.h"
#include "features/competitions/data/boulder_copy.h"
#include "features/competitions/data/competition_copy.h"
#include "features/competitions/data/competition_deletion.h"
#include "features/competitions/data/competition_repository_impl.h"
#include "features/competitions/data/route_migration_plan.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/docdb/query.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/storage/file_backend.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_types.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Timestamp;
using docdb::Write;
using platform::async::test::capture;

// Checks the copying, migrating and deleting of competitions in two layers. Table tests call the
// pure helpers directly with hand-made values. The backend tests then run whole repository
// operations through one fixture that holds the file service, the storage client and the
// repository; it seeds a competition with uploaded photos and reads the outcome back from the
// server's documents and files. Operations move on while a test calls settle or advance, which
// lets the last test measure retry delays to the millisecond through a storage wrapper that fails
// a set number of downloads.
CompetitionBoulderPoint pointOn(qint64 photo, double x) {
  CompetitionBoulderPoint p;
  p.photoIndex = photo;
  p.x = x;
  return p;
}

TEST(CompetitionCopySteps, NamesAndTeamOfTheCopy) {
  struct NameCase {
    const char* chosen;
    const char* source;
    QString expected;
  } names[] = {
      {"", "Finals", "Finals v2"},
      {"  ", "Finals V2", "Finals V2"},
      {"", "  ", "Competition v2"},
      {" Spring ", "Finals", "Spring"},
  };
  // A blank choice falls back to the source's name with " v2" added, unless it already ends in a
  // version mark, whatever its case: "Finals V2" stays as it is. If both are blank, the third
  // argument is used. A chosen name is trimmed.
  for (const NameCase& c : names)
    EXPECT_EQ(copyNameFor(c.chosen, c.source, "Competition v2"), c.expected) << c.chosen << "|" << c.source;
  // An overlong name is cut, not refused: 250 characters come back as 200.
  EXPECT_EQ(copyNameFor(QString(250, QLatin1Char('x')), "Finals", "x").size(), 200);

  CompetitionEntity source;
  source.creatorId = "c";
  source.creatorName = "Creator";
  source.coAuthorIds = {"a", "b"};
  source.coAuthorNames = {"Anna", "Boris"};
  // The creator copies her own competition, so she is left out of the team and the co-authors stay
  // in their order.
  EXPECT_EQ(copyTeamFor(source, "c").ids, QStringList({"a", "b"}));
  // When co-author "a" copies, the roles swap: "a" leaves the team because she owns the copy, and
  // the old creator "c" takes the first place. Names move together with their ids.
  const CopyTeam byA = copyTeamFor(source, "a");
  EXPECT_EQ(byA.ids, QStringList({"c", "b"}));
  EXPECT_EQ(byA.names, QStringList({"Creator", "Boris"}));
  // This list holds "a" twice and has only two names for six ids, which tests duplicates, the size
  // limit and missing names together.
  source.coAuthorIds = {"a", "b", "d", "a", "e", "f"};
  source.coAuthorNames = {"Anna", "Boris"};
  // "x" is not on the team, so nobody is left out for being the copier. The walk goes c, a, b, d,
  // skips the second "a", takes e as the fifth, and drops f.
  const CopyTeam seven = copyTeamFor(source, "x");
  EXPECT_EQ(seven.ids, QStringList({"c", "a", "b", "d", "e"})) << "the first five, creator first";
  // Ids without a name get an empty one, so both lists keep equal length and can be read by the
  // same index.
  EXPECT_EQ(seven.names, QStringList({"Creator", "Anna", "Boris", "", ""}));
}

TEST(CompetitionCopySteps, LostPhotosTakeTheirHoldsWithThem) {
  const QList<CompetitionBoulderPoint> points{pointOn(0, 0.1), pointOn(1, 0.2), pointOn(1, 0.3)};
  // Slot 0 is lost and slot 1 became "b". The hold on photo 0 (x 0.1) goes, and the two holds on
  // photo 1 are renumbered to 0, because "b" is now the first photo. Without the renumbering they
  // would point past the end of the list.
  const CopiedBoulderPhotos oneLost = remapBoulderPhotos({std::nullopt, QString("b")}, points);
  EXPECT_EQ(oneLost.photoUrls, QStringList({"b"}));
  ASSERT_EQ(oneLost.points.size(), 2);
  EXPECT_EQ(oneLost.points.at(0).photoIndex, 0);
  EXPECT_DOUBLE_EQ(oneLost.points.at(1).x, 0.3);
  const CopiedBoulderPhotos bothLost = remapBoulderPhotos({std::nullopt, std::nullopt}, points);
  EXPECT_TRUE(bothLost.photoUrls.isEmpty());
  EXPECT_TRUE(bothLost.points.isEmpty());
  // The code is random, so one draw proves little. If the first character were drawn evenly from
  // ten digits, fifty draws would miss a leading zero only about once in 200 runs.
  for (int i = 0; i < 50; ++i) {
    const QString code = randomCompetitionCode();
    EXPECT_EQ(code.size(), 5);
    EXPECT_NE(code.at(0), QLatin1Char('0'));
  }
}

// All values are the same, so the table cases that use it differ only in the length of the
// outline.
Array outlineOf(int count) {
  Array a;
  for (int i = 0; i < count; ++i) a.append(Value(0.5));
  return a;
}

TEST(RouteMigrationSteps, PointsAreCleanedForTheRouteFormat) {
  struct Case {
    const char* name;
    Map entry;
    // False means the whole point is dropped, as when x or y is missing or is not a number.
    bool kept;
    // An outline of an unaccepted length costs only the outline; the point itself is still kept.
    // In the table 6 and 240 pass, while 5, 7 and 242 do not.
    bool withOutline;
  } cases[] = {
      {"a text x with a blank and a comma", {{"x", " 0,25"}, {"y", 0.5}}, true, false},
      {"a text x of letters", {{"x", "abc"}, {"y", 0.5}}, false, false},
      {"no y", {{"x", 0.5}}, false, false},
      {"outline of 5", {{"x", 0.5}, {"y", 0.5}, {"outline", outlineOf(5)}}, true, false},
      {"outline of 6", {{"x", 0.5}, {"y", 0.5}, {"outline", outlineOf(6)}}, true, true},
      {"outline of 7", {{"x", 0.5}, {"y", 0.5}, {"outline", outlineOf(7)}}, true, false},
      {"outline of 240", {{"x", 0.5}, {"y", 0.5}, {"outline", outlineOf(240)}}, true, true},
      {"outline of 242", {{"x", 0.5}, {"y", 0.5}, {"outline", outlineOf(242)}}, true, false},
  };
  for (const Case& c : cases) {
    // Each case also carries an element that is no map. A result of size 1 therefore shows both
    // that the point survived and that the stray text was dropped.
    const Array out = sanitizeRoutePoints(Value(Array{Value(c.entry), Value("not a map")}));
    // This has to stop the test on failure, since the next step reads element 0.
    ASSERT_EQ(out.size(), c.kept ? 1 : 0) << c.name;
    if (c.kept) {
      EXPECT_EQ(out.at(0).toMap().contains("outline"), c.withOutline) << c.name;
    }
  }
  // Numbers arrive here as text with blanks or a decimal comma: " 0,25" must become 0.25 and " 2 "
  // the integer 2.
  const Array pointsOut = sanitizeRoutePoints(
      Value(Array{Map{{"x", " 0,25"}, {"y", "0.5"}, {"type", " start "}, {"photoIndex", " 2 "}, {"extra", 1}}}));
  const Map p = pointsOut.at(0).toMap();
  EXPECT_DOUBLE_EQ(p.value("x").toDouble(), 0.25);
  EXPECT_EQ(p.value("type").toString(), "start");
  EXPECT_EQ(p.value("photoIndex").toInt(), 2);
  // Keys the route format does not know are left behind, not passed through.
  EXPECT_FALSE(p.contains("extra"));
  // Input that is not a list gives an empty list, not an error.
  EXPECT_TRUE(sanitizeRoutePoints(Value("x")).isEmpty());
}

TEST(RouteMigrationSteps, CoAuthorsMapImageAndRouteFields) {
  const Map boulder{{"coAuthorIds", Array{"me", "a", "blocked", "a", "b", "c", "d"}},
                    {"coAuthorNames", Array{"Me", "Anna", "X", "Anna2", "Boris"}}};
  // Traced: "me" is the migrating user and is skipped, "a" is taken, "blocked" is refused, the
  // second "a" is a duplicate, "b" and "c" fill the three places, and "d" no longer fits.
  const RouteCoAuthors co = coAuthorsOf(boulder, "me", {"blocked"});
  EXPECT_EQ(co.ids, QStringList({"a", "b", "c"}));
  // Names are found by the position in the source list, not by the position in the result: "b"
  // stands at index 4 there, hence "Boris". For "c" at index 5 there is no name, so it gets an
  // empty one.
  EXPECT_EQ(co.names, QStringList({"Anna", "Boris", ""}));

  CompetitionEntity comp;
  comp.mapImageUrl = " https://x/map.jpg ";
  // The second argument is the wall's own map. The wall has none here, so the competition's
  // address is used, with its blanks trimmed.
  EXPECT_EQ(routesMapImage(comp, std::nullopt, "w1"), QString("https://x/map.jpg"));
  EXPECT_EQ(routesMapImage(comp, QString("https://x/map.jpg"), "w1"), std::nullopt) << "the wall's own map";
  EXPECT_EQ(routesMapImage(comp, QString("https://x/wall.jpg"), "w1"), QString("https://x/map.jpg"));
  // With the map marked as taken from wall w1, routes on w1 get no map image of their own even
  // though the two addresses now differ. On another wall, w2, the same competition still supplies
  // its map.
  comp.mapFromWall = true;
  comp.linkedWallId = "w1";
  EXPECT_EQ(routesMapImage(comp, QString("https://x/wall.jpg"), "w1"), std::nullopt);
  EXPECT_EQ(routesMapImage(comp, QString("https://x/wall.jpg"), "w2"), QString("https://x/map.jpg"));

  // The two functions at the end supply the texts, so the step itself stays free of the app's
  // language.
  RouteMigrationContext context{"comp",
                                "w1",
                                "me",
                                "Organizer",
                                QDateTime(QDate(2026, 3, 1), QTime(12, 0)),
                                std::nullopt,
                                [](const QString& n) { return "Competition: " + n; },
                                [](int p) { return QStringLiteral("Boulder %1").arg(p); }};
  const Map route =
      migratedRouteFields({{"grade", "  "}, {"mapX", "0,4"}, {"campus", "true"}}, 2, context, std::nullopt);
  // The position passed in counts from zero: 2 becomes "Boulder 3", and the route prefix is then
  // put before it. That default is used because the boulder has no name.
  EXPECT_EQ(route.value("name").toString(), "Competition: Boulder 3");
  // A grade of blanks counts as missing and gets the default.
  EXPECT_EQ(route.value("grade").toString(), "6A");
  EXPECT_DOUBLE_EQ(route.value("mapX").toDouble(), 0.4);
  // A missing coordinate is stored as null; it does not become 0, which would be a real place on
  // the map.
  EXPECT_TRUE(route.value("mapY").isNull());
  // Only a real boolean counts for this flag; the text "true" gives false, unlike the coordinates,
  // which are parsed from text.
  EXPECT_FALSE(route.value("campus").toBool());
  EXPECT_EQ(route.value("sourceCompetitionId").toString(), "comp");
  // The boulder names no co-authors, so the key is absent altogether.
  EXPECT_FALSE(route.contains("coAuthorIds"));
  EXPECT_EQ(route.value("createdAt").type(), docdb::ValueType::Timestamp);
  // The id is built from the competition and the boulder alone, so migrating again writes to the
  // same documents. The retry test below depends on this.
  EXPECT_EQ(migratedRouteId("comp", "b1"), "comp_b1");
}

// ----- through the backend

class CompetitionCopyBackendTest : public auth::test::AccountsTest {
 protected:
  CompetitionCopyBackendTest() {
    // The registered storage rules are used here too, so uploads and deletions in these tests pass
    // through the same checks as in the program.
    files_ = std::make_unique<platform::backend::files::FileService>(
        testBackend_.filePath("files"), "bucket", *accounts_, platform::backend::BackendRegistry::storageRules());
    files_->setDocumentAccess(server_->documentAccess());
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    // Signing in comes before the writes below because the role document and the wall's creator
    // both need the uid.
    uid_ = signInAs("Ada", "ada@example.org");
    // The wall starts with a route count of 0, so the migration tests can compare the final count
    // directly with the number of boulders.
    serverWrite({Write::set("roles/" + uid_, {{"role", "organizer"}}),
                 Write::set("walls/w1", {{"name", "North"}, {"creatorId", uid_}, {"routeCount", 0}})});
    repo_ = std::make_unique<CompetitionRepositoryImpl>(*db_, storage_.get());
  }

  template <typename T>
  auto run(T&& task) {
    auto out = capture(std::forward<T>(task));
    // At most 200 steps of 500 ms, 100 seconds of test time, enough for retries and batches. The
    // loop ends early once the task is done.
    for (int i = 0; i < 200 && !out->done; ++i) advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(out->done);
    // An error is recorded as a test failure here, so operations that are meant to fail are driven
    // by a loop of their own instead of by this helper.
    if (out->error) ADD_FAILURE() << platform::async::describeError(out->error).toStdString();
    return out;
  }
  // The shade sets the red part of the fill, so different shades give different files and a copied
  // photo can be matched byte for byte to its source. It must stay within 0 to 255.
  static QByteArray photoBytes(int shade) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(shade, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }
  // Uploads through the storage client as the signed-in user. The address is asked for only after
  // the upload has settled, and is empty if none came back.
  QString put(const QString& path, const QByteArray& bytes) {
    auto sending = capture(storage_->ref(path).putData(bytes).result());
    settle();
    EXPECT_TRUE(sending->value) << path.toStdString();
    auto url = capture(storage_->ref(path).getDownloadURL());
    settle();
    return url->value.value_or(QString());
  }
  // A failed read gives no value, so the tests also use this to ask whether a file still exists.
  std::optional<QByteArray> bytesOf(const QString& url) {
    auto reading = capture(storage_->refFromURL(url).getData());
    settle();
    return reading->value;
  }
  // A missing document reads as an empty map, so its fields take their defaults. Tests that must
  // prove absence ask serverDocument instead.
  Map stored(const QString& path) {
    const auto doc = serverDocument(path);
    return doc ? doc->data : Map();
  }
  // Queries the server's store directly as the backend service, not as the signed-in user.
  QList<docdb::Document> docsIn(const QString& collection) {
    const auto found =
        store_->runQuery(platform::backend::Caller::backendService(), docdb::Query::collection(collection));
    return QList<docdb::Document>(found.documents.begin(), found.documents.end());
  }
  // A finished competition of the signed-in organizer with `count` boulders of one photo each.
  void seedCompetition(const QString& id, int count, Map extra = {}) {
    Map comp{{"name", "Finals"},          {"creatorId", uid_},
             {"creatorName", "Ada"},      {"status", "finished"},
             {"scoringVersion", 2},       {"createdAt", Timestamp{1'000'000}},
             {"coAuthorIds", Array{"a"}}, {"coAuthorNames", Array{"Anna"}}};
    // Inserting replaces a key that is already there, so a test can override the defaults above as
    // well as add fields.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) comp.insert(it.key(), it.value());
    // The scorecard and the secret are there so that tests can see what a copy leaves out and what
    // a deletion must also remove.
    serverWrite({Write::set("competitions/" + id, comp),
                 Write::set("competitions/" + id + "/scorecards/s1", {{"uid", "s1"}}),
                 Write::set("competitions/" + id + "/private/secret", {{"climberPassword", "12345"}})});
    for (int i = 0; i < count; ++i) {
      const QString b = QStringLiteral("b%1").arg(i);
      // The photo goes up first because the boulder's document needs its address. Its shade is ten
      // times the boulder's order, which later identifies the right bytes.
      const QString url = put("competitions/" + id + "/boulders/" + b + "/1_0.jpg", photoBytes(10 * i));
      serverWrite({Write::set("competitions/" + id + "/boulders/" + b,
                              {{"name", QStringLiteral("B%1").arg(i)},
                               {"order", i},
                               {"competitionId", id},
                               {"grade", "6B"},
                               {"mapX", 0.5},
                               {"mapY", 0.5},
                               {"photoUrls", Array{url}},
                               {"points", Array{Map{{"x", 0.2}, {"y", 0.3}, {"photoIndex", 0}}}},
                               {"createdAt", Timestamp{2'000'000}}})});
    }
  }

  // The order of these members matters: they are destroyed from last to first, so the repository
  // goes before the storage client it points to, and that goes before the file service.
  std::unique_ptr<platform::backend::files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  std::unique_ptr<CompetitionRepositoryImpl> repo_;
  QString uid_;
};

TEST_F(CompetitionCopyBackendTest, DuplicatingCopiesBouldersAndPhotosInGroupsOfThree) {
  seedCompetition("src", 7, {{"photoUrl", "https://places.example.org/auto.jpg"}, {"coverFromWall", true}});
  QList<QPair<int, int>> progress;
  const auto out = run(repo_->duplicateCompetition("src", uid_, "Ada", "", [&](int d, int t) {
    progress.append({d, t});
  }));
  ASSERT_TRUE(out->value);
  const QString id = *out->value;
  // The callback must report the start as well as each finished boulder: eight calls, from 0 of 7
  // up to 7 of 7, in order and without gaps.
  QList<QPair<int, int>> expected;
  for (int i = 0; i <= 7; ++i) expected.append({i, 7});
  EXPECT_EQ(progress, expected);
  const Map copy = stored("competitions/" + id);
  EXPECT_EQ(copy.value("name").toString(), "Finals v2");
  EXPECT_EQ(copy.value("photoUrl").toString(), "https://places.example.org/auto.jpg")
      << "an image from elsewhere keeps its address";
  EXPECT_TRUE(copy.value("isHiddenFromWalls").toBool());
  // The source is finished, but its copy starts over and is hidden from walls.
  EXPECT_EQ(copy.value("status").toString(), "scheduled");
  EXPECT_EQ(copy.value("coAuthorIds"), Value(Array{"a"}));
  const QString password = stored("competitions/" + id + "/private/secret").value("climberPassword").toString();
  EXPECT_EQ(password.size(), 5);
  // Results belong to the source, so its scorecard must not appear in the copy.
  EXPECT_TRUE(docsIn("competitions/" + id + "/scorecards").isEmpty());
  const QList<docdb::Document> boulders = docsIn("competitions/" + id + "/boulders");
  ASSERT_EQ(boulders.size(), 7);
  for (const docdb::Document& b : boulders) {
    const Array urls = b.data.value("photoUrls").toArray();
    ASSERT_EQ(urls.size(), 1);
    const QString url = urls.at(0).toString();
    // The slashes of a storage path are written as %2F in a download address. Finding the new id
    // there shows that the photo lies in the copy's own folder.
    EXPECT_TRUE(url.contains("competitions%2F" + id + "%2Fboulders%2F")) << url.toStdString();
    const qint64 order = b.data.value("order").toInt();
    // The query promises no order, so each boulder is matched by its stored order: boulder 3 must
    // hold the bytes of shade 30.
    EXPECT_EQ(bytesOf(url), photoBytes(10 * int(order))) << "equal bytes, boulder " << order;
    EXPECT_FALSE(b.data.value("incomplete").toBool());
  }
}

TEST_F(CompetitionCopyBackendTest, ALostPhotoMarksTheBoulderIncompleteAndAFailureRemovesTheCopy) {
  seedCompetition("src", 2);
  // The first boulder's photo is gone from the storage.
  const QString lost = stored("competitions/src/boulders/b0").value("photoUrls").toArray().at(0).toString();
  auto removing = capture(storage_->refFromURL(lost).deleteObject());
  settle();
  const auto out = run(repo_->duplicateCompetition("src", uid_, "Ada", "Copy", {}));
  ASSERT_TRUE(out->value);
  for (const docdb::Document& b : docsIn("competitions/" + *out->value + "/boulders")) {
    // Only the boulder of order 0 lost its photo. Its single hold was on that photo and goes too,
    // while the other boulder keeps its hold.
    const bool first = b.data.value("order").toInt() == 0;
    EXPECT_EQ(b.data.value("incomplete").toBool(), first);
    EXPECT_EQ(b.data.value("points").toArray().size(), first ? 0 : 1);
  }

  // A boulder that the copy may not write (a field out of its bounds) fails the copy: nothing of
  // it is left.
  serverWrite({Write::update("competitions/src/boulders/b1", {{"name", QString(300, QLatin1Char('n'))}})});
  const QList<docdb::Document> before = docsIn("competitions");
  auto failing = capture(repo_->duplicateCompetition("src", uid_, "Ada", "Broken", {}));
  // The error is expected here, so the test advances time itself, up to 50 seconds.
  for (int i = 0; i < 100 && !failing->done; ++i) advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(failing->done);
  EXPECT_TRUE(failing->error);
  EXPECT_EQ(docsIn("competitions").size(), before.size()) << "the partial copy is deleted";
}

TEST_F(CompetitionCopyBackendTest, MigrationIsIdempotentAndDeletionKeepsTheRoutesPhotos) {
  seedCompetition("src", 5);
  // The last boulder's co-author is accepted, so it is written alone, after the others; an
  // unknown grade makes that batch fail.
  serverWrite({Write::update("competitions/src/boulders/b4", {{"coAuthorIds", Array{"a"}}, {"grade", "easy"}})});
  auto failing = capture(repo_->migrateToWall("src", "w1", uid_, "Ada"));
  for (int i = 0; i < 100 && !failing->done; ++i) advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(failing->done);
  EXPECT_TRUE(failing->error);
  // The first batch, b0 to b3, stays written when the later one fails; the migration is not
  // undone.
  EXPECT_EQ(docsIn("walls/w1/routes").size(), 4);
  // The competition is marked as migrated only after the routes are written, so the organizer can
  // start the migration again.
  EXPECT_EQ(stored("competitions/src").value("status").toString(), "finished");

  serverWrite({Write::update("competitions/src/boulders/b4", {{"grade", "7A"}})});
  ASSERT_TRUE(run(repo_->migrateToWall("src", "w1", uid_, "Ada"))->value);
  const QList<docdb::Document> routes = docsIn("walls/w1/routes");
  // Four of the five ids already exist from the failed run and are written over. New ids would
  // have given nine routes.
  ASSERT_EQ(routes.size(), 5) << "the retry overwrote instead of doubling";
  // The count on the wall must agree with this: 5, not 4 plus 5.
  EXPECT_EQ(stored("walls/w1").value("routeCount").toInt(), 5);
  EXPECT_EQ(stored("competitions/src").value("status").toString(), "migrated");
  const Map withCo = stored("walls/w1/routes/src_b4");
  EXPECT_EQ(withCo.value("coAuthorIds"), Value(Array{"a"}));
  EXPECT_EQ(withCo.value("points").toArray().size(), 1);
  // Migrated routes do not raise the user's own route counter. A missing counter document reads as
  // 0 here.
  EXPECT_FALSE(stored("userCounters/" + uid_).value("routesCount").toInt() > 0);

  // Deleting the migrated competition: its documents go, the routes' photos stay.
  ASSERT_TRUE(run(repo_->deleteCompetition("src"))->done);
  EXPECT_FALSE(serverDocument("competitions/src"));
  EXPECT_TRUE(docsIn("competitions/src/boulders").isEmpty());
  EXPECT_TRUE(docsIn("competitions/src/scorecards").isEmpty());
  EXPECT_FALSE(serverDocument("competitions/src/private/secret"));
  for (const docdb::Document& r : docsIn("walls/w1/routes"))
    EXPECT_TRUE(bytesOf(r.data.value("imageUrls").toArray().at(0).toString())) << r.path.toStdString();
}

TEST_F(CompetitionCopyBackendTest, DeletionLeavesTheWallsImagesAndSavesKeepAnotherEditorsPhoto) {
  // The file lies in the wall's folder, and the competition uses it both as cover and as map, so
  // deleting the competition could take it along in two ways.
  const QString wallCover = put("walls/w1/cover.jpg", photoBytes(200));
  seedCompetition("own", 1,
                  {{"photoUrl", wallCover},
                   {"mapImageUrl", wallCover},
                   {"coverFromWall", true},
                   {"mapFromWall", true},
                   {"linkedWallId", "w1"}});
  const QString photo = stored("competitions/own/boulders/b0").value("photoUrls").toArray().at(0).toString();

  // Two editors opened the boulder with its one photo; the second adds one meanwhile.
  CompetitionBoulder opened = CompetitionBoulder::fromMap("b0", stored("competitions/own/boulders/b0"));
  const QString added = put("competitions/own/boulders/b0/2_0.jpg", photoBytes(90));
  // Written on the server side, so the copy of the boulder held in "opened" is now out of date and
  // does not know the added photo.
  serverWrite({Write::update("competitions/own/boulders/b0", {{"photoUrls", Array{photo, added}}})});
  // The first editor removes nothing and saves: the other's photo stays in the storage.
  opened.name = "Renamed";
  // The last argument is the photo list as the editor opened it. Only photos in that list and
  // missing from the saved boulder are removed; the added one is in neither, so it stays.
  ASSERT_TRUE(run(repo_->saveBoulder(opened, {}, opened.photoUrls))->value);
  EXPECT_TRUE(bytesOf(added));
  // Then removes its own photo: that one goes.
  ASSERT_TRUE(run(repo_->saveBoulder(opened.copyWith({}), {}, opened.photoUrls))->value);
  // The boulder was saved without photos while the opened list still names this one, so it alone
  // is deleted.
  EXPECT_FALSE(bytesOf(photo));
  EXPECT_TRUE(bytesOf(added));

  // Scorecards in pages: 401 documents are two full reads and an empty one at most.
  QList<Write> cards;
  // One document more than a full page of 400, so the deletion has to go on to a second page.
  for (int i = 0; i < 401; ++i)
    cards.append(Write::set(QStringLiteral("competitions/own/scorecards/u%1").arg(i), {{"uid", i}}));
  serverWrite(cards);
  auto pages = capture(deleteInPages(*db_, "competitions/own/scorecards", {}, {}));
  for (int i = 0; i < 50 && !pages->done; ++i) advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(pages->value);
  // The result is the number of pages that held documents, not the number of documents deleted.
  EXPECT_EQ(*pages->value, 2) << "400, then 1";
  EXPECT_TRUE(docsIn("competitions/own/scorecards").isEmpty());

  // The list as the other editor writes it again (the last write of the list wins).
  serverWrite({Write::update("competitions/own/boulders/b0", {{"photoUrls", Array{added}}})});
  ASSERT_TRUE(run(repo_->deleteCompetition("own"))->done);
  EXPECT_FALSE(serverDocument("competitions/own"));
  EXPECT_TRUE(bytesOf(wallCover)) << "the wall's cover is the wall's";
  EXPECT_FALSE(bytesOf(added)) << "the competition's own photos go with it";
}

TEST_F(CompetitionCopyBackendTest, FourHundredAndOneBouldersBecomeAsManyRoutes) {
  serverWrite({Write::set("competitions/big", {{"name", "Big"},
                                               {"creatorId", uid_},
                                               {"status", "finished"},
                                               {"scoringVersion", 2},
                                               {"createdAt", Timestamp{1'000'000}}})});
  QList<Write> boulders;
  // Ids are padded to three digits, b000 to b400, so sorting them as text gives the same order as
  // the numbers. Boulder 2 has a null grade to test the default.
  for (int i = 0; i < 401; ++i)
    boulders.append(Write::set(QStringLiteral("competitions/big/boulders/b%1").arg(i, 3, 10, QLatin1Char('0')),
                               {{"order", i}, {"grade", i == 2 ? Value() : Value("6C")}}));
  // Two writes: the first takes 400 boulders, the second the one that is left.
  for (qsizetype i = 0; i < boulders.size(); i += 400) serverWrite(boulders.mid(i, 400));
  // The creator name is a single blank, which must count as no name and bring in the default one
  // checked below.
  ASSERT_TRUE(run(repo_->migrateToWall("big", "w1", uid_, " "))->value);
  EXPECT_EQ(docsIn("walls/w1/routes").size(), 401);
  EXPECT_EQ(stored("walls/w1").value("routeCount").toInt(), 401);
  EXPECT_EQ(stored("competitions/big").value("migratedWallId").toString(), "w1");
  const Map third = stored("walls/w1/routes/big_b002");
  EXPECT_EQ(third.value("grade").toString(), "6A");
  EXPECT_EQ(third.value("creatorName").toString(), core::AppStrings::current().compMigrateCreatorName());
  // This boulder has no name and its order is 2, so it gets the default name for position 3,
  // wrapped in the text for migrated routes.
  EXPECT_EQ(third.value("name").toString(),
            core::AppStrings::current().compMigratedRouteName(core::AppStrings::current().compBoulderDefaultName(3)));
}

// The file service of the test with downloads that fail as told: the first `failures` reads fail
// with `code`.
class FlakyFiles final : public platform::storage::FileBackend {
 public:
  // The wrapped backend is held by reference only and must outlive this object.
  explicit FlakyFiles(platform::storage::FileBackend& inner) : inner_(inner) {}
  const QString& bucket() const override { return inner_.bucket(); }
  QString baseUrl() override { return inner_.baseUrl(); }
  platform::async::Task<QString> beginUpload(QString t, QString path, qint64 size,
                                             platform::backend::files::UploadMetadata m) override {
    return inner_.beginUpload(t, path, size, m);
  }
  platform::async::Task<void> appendUpload(QString t, QString id, QByteArray chunk) override {
    return inner_.appendUpload(t, id, chunk);
  }
  platform::async::Task<platform::backend::files::ObjectMetadata> finishUpload(QString t, QString id) override {
    return inner_.finishUpload(t, id);
  }
  platform::async::Task<void> cancelUpload(QString t, QString id) override { return inner_.cancelUpload(t, id); }
  platform::async::Task<platform::backend::files::ObjectMetadata> metadata(QString t, QString path) override {
    return inner_.metadata(t, path);
  }
  platform::async::Task<QByteArray> data(QString t, QString path, qint64 maxSize) override {
    // Counted before the failure check, so failed reads are included and the test can count the
    // tries.
    ++reads;
    if (failures > 0) {
      --failures;
      // The error comes out of the returned task, as from a real download, not from this call
      // itself. The code is passed as a parameter so that the coroutine keeps its own copy.
      return [](QString c) -> platform::async::Task<QByteArray> {
        throw platform::storage::StorageException(c, QStringLiteral("as the test says"));
        // Never reached, but without it the lambda would not be a coroutine and would throw at
        // once.
        co_return QByteArray();
      }(code);
    }
    return inner_.data(t, path, maxSize);
  }
  platform::async::Task<void> remove(QString t, QString path) override { return inner_.remove(t, path); }
  platform::async::Task<platform::backend::files::ListResult> list(QString t, QString folder) override {
    return inner_.list(t, folder);
  }
  platform::async::Task<QString> downloadToken(QString t, QString path) override {
    return inner_.downloadToken(t, path);
  }

  // Goes down by one with each failed read; at 0 the reads go through to the real files again.
  int failures = 0;
  QString code = QStringLiteral("unknown");
  int reads = 0;

 private:
  platform::storage::FileBackend& inner_;
};

TEST_F(CompetitionCopyBackendTest, APhotoCopyIsTriedThreeTimesOneAndThreeSecondsApart) {
  seedCompetition("src", 1);
  const QString url = stored("competitions/src/boulders/b0").value("photoUrls").toArray().at(0).toString();
  auto flaky = std::make_shared<FlakyFiles>(storage_->backend());
  // A second client over the wrapper. The fixture's own storage still goes directly to the files,
  // so checks made with bytesOf neither fail nor add to the count.
  platform::storage::Storage storage(flaky, *auth_);
  struct Case {
    const char* name;
    int failures;
    const char* code;
    bool copied;
    // There are three outcomes. If both flags are false, the call ends normally with an empty
    // result: the photo is gone, which is no error.
    bool failed;
    int reads;
  } cases[] = {
      {"two failures, then the bytes", 2, "unknown", true, false, 3},
      {"three failures", 3, "unknown", false, true, 3},
      {"the file is gone", 5, "object-not-found", false, false, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    flaky->failures = c.failures;
    flaky->code = QString::fromLatin1(c.code);
    flaky->reads = 0;
    // The counter gives each case a target file of its own, so a photo copied earlier cannot be
    // taken for a later result.
    auto out = capture(copyPhoto(storage, url, QStringLiteral("competitions/src/copies/%1.jpg").arg(++n)));
    settle();
    if (c.reads > 1) {
      EXPECT_EQ(flaky->reads, 1) << c.name;
      // Stopping one millisecond short and then adding it fixes the delay exactly: the second try
      // comes at 1000 ms, the third 3000 ms after that, 4000 ms from the start.
      advance(std::chrono::milliseconds(999));
      EXPECT_EQ(flaky->reads, 1) << c.name << ": the second try waits a second";
      advance(std::chrono::milliseconds(1));
      EXPECT_EQ(flaky->reads, 2) << c.name;
      advance(std::chrono::milliseconds(2999));
      EXPECT_EQ(flaky->reads, 2) << c.name << ": the third waits three more";
      advance(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 20 && !out->done; ++i) advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(out->done) << c.name;
    // A missing file is read once and not tried again, although the wrapper would have failed five
    // times.
    EXPECT_EQ(flaky->reads, c.reads) << c.name;
    EXPECT_EQ(bool(out->error), c.failed) << c.name;
    // The outer value says that the call finished, the inner one that there is a new address; both
    // are needed for a copied photo.
    EXPECT_EQ(out->value && *out->value, c.copied) << c.name;
    if (c.copied) {
      // The seeded boulder has order 0, so its photo was made with shade 0.
      EXPECT_EQ(bytesOf(**out->value), photoBytes(0)) << c.name;
    }
  }
  // An address from elsewhere is no file of ours: the copy keeps it without a read.
  flaky->reads = 0;
  auto foreign = capture(copyPhoto(storage, "https://places.example.org/a.jpg", "competitions/src/copies/x.jpg"));
  settle();
  ASSERT_TRUE(foreign->value);
  EXPECT_EQ(**foreign->value, "https://places.example.org/a.jpg");
  EXPECT_EQ(flaky->reads, 0);
}

}  // namespace
}  // namespace dorv::competitions
