// Two friends on two computers sharing one `dorv-backend` process (started here on 127.0.0.1 on a
// fresh folder, with the program's rules and triggers): Alice publishes a friends-only meetup at a
// wall with a photo; Bob finds it in his list and opens its page; Alice deletes it, Bob's open page
// hears that it is gone and the server no longer serves its photo.
#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>

#include "features/follows/data/follow_repository_impl.h"
#include "features/invites/data/invites_repository_impl.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/client/database.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::invites {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

using platform::async::test::record;

class MeetupsNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start(dir_.filePath(QStringLiteral("server")))) << server_.output().toStdString();
  }
  std::unique_ptr<test::GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<test::GymClient>(server_.webUrl(), dir_.filePath(name), retryClock_);
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> await(platform::async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }, 30000)) << "no answer in time";
    return out;
  }
  QString photo() {
    QImage image(800, 450, QImage::Format_RGB32);
    image.fill(QColor(0x7C, 0x3A, 0xED));
    QPainter(&image).fillRect(100, 100, 300, 200, Qt::white);
    const QString path = dir_.filePath(QStringLiteral("meetup.png"));
    image.save(path, "PNG");
    return path;
  }

  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(MeetupsNetworkTest, AFriendsMeetupFromPublicationToDeletion) {
  auto alice = signedIn(QStringLiteral("Alice"));
  auto bob = signedIn(QStringLiteral("Bob"));
  ASSERT_FALSE(alice->uid().isEmpty() || bob->uid().isEmpty());
  follows::FollowRepositoryImpl alicesFollows(*alice->db);
  follows::FollowRepositoryImpl bobsFollows(*bob->db);
  EXPECT_FALSE(await(alicesFollows.follow(alice->uid(), bob->uid()))->error);
  EXPECT_FALSE(await(bobsFollows.follow(bob->uid(), alice->uid()))->error);
  EXPECT_FALSE(await(alice->db->waitForPendingWrites())->error);
  EXPECT_FALSE(await(bob->db->waitForPendingWrites())->error);

  InvitesRepositoryImpl alicesInvites(*alice->db, alice->storage.get());
  InvitesRepositoryImpl bobsInvites(*bob->db, nullptr);
  auto bobsList = record(bobsInvites.watchFriendsUpcoming(bob->uid()));

  InviteSave save;
  save.draft.category = InviteCategory::bouldering;
  save.draft.place = QStringLiteral("Boulder Bar · Bratislava");
  save.draft.day = QDateTime(QDate::currentDate().addDays(2), QTime(0, 0));
  save.draft.time = 18 * 60;
  save.draft.visibility = InviteVisibility::friends;
  save.draft.wallId = QStringLiteral("boulderBar");
  save.draft.contacts = {InviteContact{QStringLiteral("instagram"), QStringLiteral("alice.climbs")}};
  save.friendIds = {bob->uid()};
  save.photoFile = photo();
  save.ownerId = alice->uid();
  save.ownerName = QStringLiteral("Alice");
  auto saved = await(alicesInvites.save(save));
  ASSERT_FALSE(saved->error) << platform::async::describeError(saved->error).toStdString();

  // Bob's list and then the meetup's page.
  ASSERT_TRUE(processEventsUntil([&] { return !bobsList->values.empty() && bobsList->values.back().size() == 1; }))
      << "Bob never saw the meetup";
  const Invite seen = bobsList->values.back().first();
  EXPECT_EQ(seen.visibility, InviteVisibility::friends);
  EXPECT_EQ(seen.ownerName, "Alice");
  EXPECT_EQ(seen.wallId, "boulderBar");
  EXPECT_EQ(seen.contacts, save.draft.contacts);
  ASSERT_TRUE(seen.photoUrl.has_value());
  auto page = record(bobsInvites.watch(seen.id));
  ASSERT_TRUE(processEventsUntil([&] { return !page->values.empty() && page->values.back().has_value(); }));
  QNetworkAccessManager network;
  EXPECT_EQ(test::http(network, "GET", QUrl(*seen.photoUrl)).status, 200);
  // Opening a contact records the click; a failure would only be swallowed, never shown.
  EXPECT_FALSE(await(bobsInvites.logContactClick(QStringLiteral("Bob"), bob->uid(), seen, "instagram"))->error);

  // Alice deletes it: Bob's page hears that it is gone, and its photo is no longer served.
  EXPECT_FALSE(await(alicesInvites.deleteInvite(seen.id))->error);
  EXPECT_FALSE(await(alice->db->waitForPendingWrites())->error);
  EXPECT_TRUE(processEventsUntil([&] { return !page->values.back().has_value(); }, 20000))
      << "Bob's page kept the deleted meetup";
  EXPECT_TRUE(processEventsUntil([&] { return bobsList->values.back().isEmpty(); }, 20000));
  EXPECT_TRUE(processEventsUntil([&] { return test::http(network, "GET", QUrl(*seen.photoUrl)).status == 404; }, 20000))
      << "the photo is still served";
}

}  // namespace
}  // namespace dorv::invites
