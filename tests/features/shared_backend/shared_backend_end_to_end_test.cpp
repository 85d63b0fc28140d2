// Two climbers on two computers sharing one gym backend: two real client stacks of the program
// (Database + AuthClient + Storage each, with the features' own repositories on top, each over
// its own sockets) and one `dorv-backend` process that this test starts on 127.0.0.1 on a fresh
// folder, with the program's registered rules, triggers and storage rules. Nothing here is a test
// rule: the climbers sign in through the server's own sign-in relay page, the photos go to its
// web server and the documents over its WebSocket.
//
// Alice creates a wall with a photo and a route with a photo; Bob, following the wall's routes,
// sees the route arrive and logs a send; Alice, following the wall's sends, sees it; Bob's edits of
// Alice's wall are refused. Then the server is killed (SIGKILL) while Bob's batches are under way
// and started again: every acknowledged write is there once and the pending ones are applied once.
//
// Alice, friends with Bob, publishes a friends-only meetup with a photo for Bob and Eve, whom she
// does not follow: Bob sees it and loads its photo, Eve neither sees nor reads it, and once Alice
// unfollows Bob the server runs his query again without it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>

#include "core/backend/auth_token_source.h"
#include "features/ascents/data/ascent_repository_impl.h"
#include "features/follows/data/follow_repository_impl.h"
#include "features/invites/data/invites_repository_impl.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"
#include "features/walls/data/wall_repository_impl.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Value;

// One computer's program stack against the shared backend, with the features' repositories on top.
struct ClientStack : test::GymClient {
  ClientStack(const QString& url, const QString& folder, platform::async::Scheduler& retryClock)
      : GymClient(url, folder, retryClock) {
    walls = std::make_unique<walls::WallRepositoryImpl>(*db, auth.get(), storage.get());
    routes = std::make_unique<routes::RouteRepositoryImpl>(*db, auth.get(), storage.get());
    ascents = std::make_unique<ascents::AscentRepositoryImpl>(*db, QStringLiteral("userRouteStats"),
                                                              [](const QString&, const std::optional<QString>&) {});
  }
  ~ClientStack() {
    ascents.reset();
    routes.reset();
    walls.reset();
  }

  std::unique_ptr<walls::WallRepositoryImpl> walls;
  std::unique_ptr<routes::RouteRepositoryImpl> routes;
  std::unique_ptr<ascents::AscentRepositoryImpl> ascents;
};

using test::http;
using test::HttpAnswer;

QString photoFile(const QString& path, QColor colour) {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(100, 100, 300, 200, Qt::white);
  image.save(path, "PNG");
  return path;
}

QString codeOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return e.codeName();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

using platform::async::test::record;

class SharedBackendEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start(dir_.filePath(QStringLiteral("server")))) << server_.output().toStdString();
  }

  std::unique_ptr<ClientStack> signedIn(const QString& name) {
    auto stack = std::make_unique<ClientStack>(server_.webUrl(), dir_.filePath(name), retryClock_);
    QString error;
    EXPECT_TRUE(stack->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return stack;
  }

  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> await(platform::async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }, 30000)) << "no answer in time";
    return out;
  }

  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(SharedBackendEndToEnd, TwoClimbersShareWallsRoutesPhotosAndSendsAndSurviveAKilledServer) {
  auto alice = signedIn(QStringLiteral("Alice"));
  auto bob = signedIn(QStringLiteral("Bob"));
  ASSERT_FALSE(alice->uid().isEmpty());
  ASSERT_FALSE(bob->uid().isEmpty());
  ASSERT_NE(alice->uid(), bob->uid());

  // Alice's wall with a photo.
  walls::WallEntity wall;
  wall.name = QStringLiteral("Shared Boulder Bar");
  wall.creatorId = alice->uid();
  wall.creatorName = QStringLiteral("Alice");
  wall.createdAt = QDateTime::currentDateTimeUtc();
  const QString cover = photoFile(dir_.filePath(QStringLiteral("cover.png")), Qt::darkGreen);
  auto made = await(alice->walls->create(wall, cover, {}, std::nullopt, false));
  ASSERT_TRUE(made->value) << platform::async::describeError(made->error).toStdString();
  const QString wallId = *made->value;
  auto stored = await(alice->walls->getById(wallId));
  ASSERT_TRUE(stored->value && *stored->value);
  const std::optional<QString> coverUrl = (*stored->value)->coverPhotoUrl();
  ASSERT_TRUE(coverUrl);
  EXPECT_TRUE(coverUrl->startsWith(server_.webUrl() + QStringLiteral("/v0/b/"))) << coverUrl->toStdString();

  // Bob follows the wall's routes before Alice makes one.
  auto bobsRoutes = record(bob->routes->watchByWall(wallId));
  routes::ClimbingRoute route;
  route.wallId = wallId;
  route.name = QStringLiteral("Over The Wire");
  route.grade = QStringLiteral("6A");
  route.creatorId = alice->uid();
  route.creatorName = QStringLiteral("Alice");
  route.createdAt = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < 4; ++i) {
    routes::RoutePoint hold;
    hold.x = 0.2 * (i + 1);
    hold.y = 0.5;
    hold.photoIndex = 0;
    route.points.append(hold);
  }
  const QString routePhoto = photoFile(dir_.filePath(QStringLiteral("route.png")), Qt::darkBlue);
  auto created = await(alice->routes->create(route, [](double) {}, std::nullopt, {routePhoto}, {}));
  ASSERT_TRUE(created->value) << platform::async::describeError(created->error).toStdString();
  const QString routeId = *created->value;

  ASSERT_TRUE(processEventsUntil([&] {
    return !bobsRoutes->values.empty() && bobsRoutes->values.back().size() == 1 &&
           bobsRoutes->values.back().first().id == routeId;
  })) << "Bob never saw the route";
  const routes::ClimbingRoute seen = bobsRoutes->values.back().first();
  EXPECT_EQ(seen.name, route.name);
  ASSERT_EQ(seen.imageUrls.size(), 1);

  // Bob loads the route's photo by its download URL from the server's web server, and the wall's,
  // named by his ID token as the program's image loader names him.
  {
    auto bobs = await(bob->auth->getIdToken());
    ASSERT_TRUE(bobs->value && *bobs->value);
    QNetworkAccessManager network;
    for (const QString& url : {seen.imageUrls.first(), *coverUrl}) {
      QNetworkRequest request{QUrl(url)};
      request.setRawHeader("Authorization", "Bearer " + (**bobs->value).toLatin1());
      QNetworkReply* reply = network.get(request);
      ASSERT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
      EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << url.toStdString();
      EXPECT_FALSE(QImage::fromData(reply->readAll()).isNull()) << url.toStdString();
      delete reply;
    }
  }
  // Uploads are judged by the storage rules on the server, with the uploader: Bob cannot write
  // Alice's files.
  auto intrusion = await(bob->storage->ref(QStringLiteral("users/%1/avatar_1.jpg").arg(alice->uid()))
                             .putData(QByteArray(64, 'x'), {QStringLiteral("image/jpeg"), {}, {}})
                             .result());
  ASSERT_TRUE(intrusion->error);
  try {
    std::rethrow_exception(intrusion->error);
  } catch (const platform::storage::StorageException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("unauthorized"));
  } catch (...) {
    ADD_FAILURE() << "not a storage refusal: " << platform::async::describeError(intrusion->error).toStdString();
  }

  // Alice follows the wall's sends; Bob logs his.
  auto alicesSends = record(alice->ascents->watchWallSends(wallId));
  auto sent = await(bob->ascents->confirmSend(bob->uid(), routes::RouteKey{wallId, routeId}, std::nullopt,
                                              QStringLiteral("6A"), route.name, QStringLiteral("Bob"), std::nullopt));
  ASSERT_FALSE(sent->error) << platform::async::describeError(sent->error).toStdString();
  ASSERT_TRUE(processEventsUntil([&] {
    return !alicesSends->values.empty() && alicesSends->values.back().size() == 1 &&
           alicesSends->values.back().first().uid == bob->uid();
  })) << "Alice never saw Bob's send";

  // Bob cannot edit Alice's wall: the server's rules refuse him, through the network.
  const auto wallRef = bob->db->doc(QStringLiteral("walls/") + wallId);
  for (const auto& [key, value] :
       std::vector<std::pair<QString, Value>>{{QStringLiteral("creatorId"), Value(bob->uid())},
                                              {QStringLiteral("hidden"), Value(true)},
                                              {QStringLiteral("routeCount"), Value(qint64(99))}}) {
    auto edit = await(wallRef.update({{key, value}}));
    EXPECT_EQ(codeOf(edit->error), QStringLiteral("permission-denied")) << key.toStdString();
  }
  auto wallNow = await(alice->db->doc(QStringLiteral("walls/") + wallId).get(platform::docdb::Source::Server));
  ASSERT_TRUE(wallNow->value);
  EXPECT_EQ(wallNow->value->data().value(QStringLiteral("creatorId")).toString(), alice->uid());

  auto token = await(bob->auth->getIdToken());
  ASSERT_TRUE(token->value && *token->value);
  const QString bobsToken = **token->value;

  // Bob's attempts, one batch each: four acknowledged, then two under way when the server is
  // killed.
  const auto record =
      bob->db->collection(QStringLiteral("userRouteStats")).doc(routes::RouteStat::docId(bob->uid(), routeId));
  const auto attempt = [&] {
    return record.set({{QStringLiteral("uid"), bob->uid()},
                       {QStringLiteral("routeId"), routeId},
                       {QStringLiteral("wallId"), wallId},
                       {QStringLiteral("attempts"), Value::increment(qint64(1))},
                       {QStringLiteral("lastTryAt"), Value::serverTimestamp()},
                       {QStringLiteral("projectHidden"), Value(false)}},
                      platform::docdb::SetOptions::mergeAll());
  };
  auto before = await(record.get(platform::docdb::Source::Server));
  ASSERT_TRUE(before->value);
  const qint64 startAttempts = before->value->data().value(QStringLiteral("attempts")).toInt();
  for (int i = 0; i < 3; ++i) {
    auto acknowledged = await(attempt());
    ASSERT_FALSE(acknowledged->error) << platform::async::describeError(acknowledged->error).toStdString();
  }
  // One more acknowledged, then two handed to the socket as the server goes without a word.
  auto fourth = await(attempt());
  ASSERT_FALSE(fourth->error) << platform::async::describeError(fourth->error).toStdString();
  std::vector<std::shared_ptr<platform::async::test::Outcome<void>>> underWay;
  for (int i = 0; i < 2; ++i) underWay.push_back(capture(attempt()));
  QCoreApplication::processEvents();
  server_.kill();
  // The server logged the refused upload, and never a token.
  EXPECT_TRUE(server_.output().contains(QStringLiteral("refused POST /files/v1/uploads")))
      << server_.output().toStdString();
  EXPECT_FALSE(server_.output().contains(bobsToken));
  ASSERT_TRUE(processEventsUntil([&] { return !bob->transport->isConnected() && !alice->transport->isConnected(); }));

  ASSERT_TRUE(server_.start(dir_.filePath(QStringLiteral("server")), server_.port())) << server_.output().toStdString();
  ASSERT_TRUE(processEventsUntil([&] {
    retryClock_.advance(1s);
    return bob->transport->isConnected() && alice->transport->isConnected();
  })) << "the clients did not come back";
  ASSERT_TRUE(processEventsUntil(
      [&] {
        for (const auto& w : underWay)
          if (!w->done) return false;
        return true;
      },
      30000))
      << "Bob's pending batches were never answered";
  for (const auto& w : underWay) EXPECT_FALSE(w->error) << platform::async::describeError(w->error).toStdString();

  auto after = await(alice->db->collection(QStringLiteral("userRouteStats"))
                         .where(QStringLiteral("wallId"), QStringLiteral("=="), Value(wallId))
                         .get(platform::docdb::Source::Server));
  ASSERT_TRUE(after->value);
  ASSERT_EQ(after->value->size(), 1) << "one record of Bob's on the route";
  const platform::docdb::Map data = after->value->docs()[0].data();
  EXPECT_EQ(data.value(QStringLiteral("attempts")).toInt(), startAttempts + 6) << "each batch applied once";
  EXPECT_TRUE(data.value(QStringLiteral("sent")).toBool());

  // And the shared data is still as it was: one wall of Alice's with one route, Bob's send listed.
  auto wallsNow = await(bob->db->collection(QStringLiteral("walls")).get(platform::docdb::Source::Server));
  ASSERT_TRUE(wallsNow->value);
  EXPECT_EQ(wallsNow->value->size(), 1);
  ASSERT_TRUE(processEventsUntil([&] {
    return !bobsRoutes->values.empty() && bobsRoutes->values.back().size() == 1 && !alicesSends->values.empty() &&
           alicesSends->values.back().size() == 1;
  }));
}

TEST_F(SharedBackendEndToEnd, AFriendsOnlyMeetupWithItsPhotoReachesTheFriendUntilTheOwnerUnfollows) {
  auto alice = signedIn(QStringLiteral("Alice"));
  auto bob = signedIn(QStringLiteral("Bob"));
  auto eve = signedIn(QStringLiteral("Eve"));
  ASSERT_FALSE(alice->uid().isEmpty() || bob->uid().isEmpty() || eve->uid().isEmpty());
  follows::FollowRepositoryImpl alicesFollows(*alice->db);
  follows::FollowRepositoryImpl bobsFollows(*bob->db);
  EXPECT_FALSE(await(alicesFollows.follow(alice->uid(), bob->uid()))->error);
  EXPECT_FALSE(await(bobsFollows.follow(bob->uid(), alice->uid()))->error);
  EXPECT_FALSE(await(alice->db->waitForPendingWrites())->error);
  EXPECT_FALSE(await(bob->db->waitForPendingWrites())->error);

  invites::InvitesRepositoryImpl alicesInvites(*alice->db, alice->storage.get());
  invites::InvitesRepositoryImpl bobsInvites(*bob->db, nullptr);
  invites::InvitesRepositoryImpl evesInvites(*eve->db, nullptr);
  auto bobsList = record(bobsInvites.watchFriendsUpcoming(bob->uid()));
  auto evesList = record(evesInvites.watchFriendsUpcoming(eve->uid()));

  invites::InviteSave save;
  save.draft.category = invites::InviteCategory::bouldering;
  save.draft.place = QStringLiteral("Shared Boulder Bar");
  save.draft.day = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
  save.draft.visibility = invites::InviteVisibility::friends;
  save.friendIds = {bob->uid(), eve->uid()};
  save.photoFile = photoFile(dir_.filePath(QStringLiteral("meetup.png")), Qt::darkRed);
  save.ownerId = alice->uid();
  save.ownerName = QStringLiteral("Alice");
  auto saved = await(alicesInvites.save(save));
  ASSERT_FALSE(saved->error) << platform::async::describeError(saved->error).toStdString();

  ASSERT_TRUE(processEventsUntil([&] { return !bobsList->values.empty() && bobsList->values.back().size() == 1; }))
      << "Bob never saw the meetup";
  const invites::Invite seen = bobsList->values.back().first();
  EXPECT_EQ(seen.place, save.draft.place);
  ASSERT_TRUE(seen.photoUrl.has_value());
  {
    QNetworkAccessManager network;
    const HttpAnswer photo = http(network, "GET", QUrl(*seen.photoUrl));
    EXPECT_EQ(photo.status, 200);
    EXPECT_FALSE(QImage::fromData(photo.body).isNull());
  }
  // Eve is in the audience, but Alice does not follow her: she never sees it, nor reads it.
  ASSERT_FALSE(evesList->values.empty());
  EXPECT_TRUE(evesList->values.back().isEmpty());
  auto evesRead = capture(eve->db->doc("invites/" + seen.id).get());
  EXPECT_TRUE(processEventsUntil([&] { return evesRead->done; }));
  EXPECT_TRUE(evesRead->error);

  // Alice unfollows Bob: the server runs Bob's query again and the meetup is gone for him.
  EXPECT_FALSE(await(alicesFollows.unfollow(alice->uid(), bob->uid()))->error);
  EXPECT_FALSE(await(alice->db->waitForPendingWrites())->error);
  EXPECT_TRUE(processEventsUntil([&] { return bobsList->values.back().isEmpty(); }, 20000))
      << "the meetup stayed after the unfollow";
}

}  // namespace
}  // namespace dorv
