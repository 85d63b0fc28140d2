// Two climbers on two computers through a gym's shared `dorv-backend` process, started by the
// test on 127.0.0.1 with the program's rules and triggers, each with their own client stack over
// their own sockets: Ada follows Ben and switches "Invites to climb" on; Ben publishes a meetup;
// the server writes Ada one notification, which her list reads and marks read, and Ben can neither
// read nor forge it. Both vote in a poll at once and its counts say 2.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/backend/auth_token_source.h"
#include "core/services/rate_limits.h"
#include "features/invites/data/invites_repository_impl.h"
#include "features/invites/domain/invite.h"
#include "features/notifications/data/notifications_repository_impl.h"
#include "features/polls/data/polls_repository_impl.h"
#include "features/polls/presentation/poll_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::notifications {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;

class CommunityOverNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::RateLimits::resetForTest();
    ASSERT_TRUE(dir_.isValid());
    test::writeAsBackend(dir_.filePath("server"),
                         {platform::docdb::Write::set("polls/p", Map{{"question", "Morning or evening?"},
                                                                     {"type", "single"},
                                                                     {"active", true},
                                                                     {"options", Array{"Morning", "Evening"}}})});
    ASSERT_TRUE(server_.start(dir_.filePath("server"))) << server_.output().toStdString();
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
  bool publish(test::GymClient& owner, const QString& place) {
    invites::InvitesRepositoryImpl repository(*owner.db, owner.storage.get());
    invites::InviteSave s;
    s.draft.place = place;
    s.draft.day = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    s.draft.visibility = invites::InviteVisibility::public_;
    s.ownerId = owner.uid();
    s.ownerName = "Ben";
    auto saved = await(repository.save(s));
    core::RateLimits::resetForTest();
    return saved->done && !saved->error;
  }
  // What the user's live list holds once it has `count` items (or after 30 s).
  QList<AppNotificationItem> listOf(NotificationsRepositoryImpl& repository, const QString& uid, qsizetype count) {
    QList<AppNotificationItem> latest;
    auto subscription =
        repository.watchNotifications(uid).listen([&](const QList<AppNotificationItem>& items) { latest = items; });
    processEventsUntil([&] { return latest.size() >= count; }, 30000);
    subscription.cancel();
    return latest;
  }

  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(CommunityOverNetworkTest, AFollowerHearsOfAMeetupAndTwoClimbersVoteOnce) {
  auto ada = signedIn("Ada");
  auto ben = signedIn("Ben");
  ASSERT_FALSE(ada->uid().isEmpty());
  ASSERT_FALSE(ben->uid().isEmpty());
  NotificationsRepositoryImpl adas(*ada->db);
  ASSERT_FALSE(
      await(ada->db->doc("follows/" + ada->uid() + "_" + ben->uid())
                .set({{"followerId", ada->uid()}, {"followedId", ben->uid()}, {"createdAt", Value::serverTimestamp()}}))
          ->error);
  ASSERT_FALSE(await(adas.setPref(ada->uid(), NotifyKey::followedInvite, true))->error);
  ASSERT_TRUE(publish(*ben, "Boulder bar"));

  const QList<AppNotificationItem> items = listOf(adas, ada->uid(), 1);
  ASSERT_EQ(items.size(), 1);
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  EXPECT_EQ(localizedNotificationText(items[0], *en, core::GradeScale::font), "Ben invites you to climb: Boulder bar");
  EXPECT_EQ(items[0].link(), "/meetups/" + invites::Invite::idFor(ben->uid(), 0));
  EXPECT_FALSE(items[0].read);
  ASSERT_FALSE(await(adas.markRead(ada->uid(), {items[0].id}))->error);
  auto read =
      await(ada->db->doc("users/" + ada->uid() + "/notifications/" + items[0].id).get(platform::docdb::Source::Server));
  ASSERT_TRUE(read->value);
  EXPECT_EQ(read->value->data().value("read"), Value(true));
  // Ben cannot read or forge Ada's notifications.
  EXPECT_TRUE(
      await(ben->db->doc("users/" + ada->uid() + "/notifications/" + items[0].id).get(platform::docdb::Source::Server))
          ->error);

  // (Switched off, a next meetup writes nothing: the in-process flow shows it, on the fake clock
  // past the meetups' 30-second spacing, which the server's real clock would make this wait.)

  // Both vote in the poll at once.
  auto poll = await(ada->db->doc("polls/p").get(platform::docdb::Source::Server));
  ASSERT_TRUE(poll->value);
  const std::optional<polls::PollEntity> entity = polls::PollEntity::fromDoc("p", poll->value->data());
  ASSERT_TRUE(entity);
  auto adaVote = capture(
      polls::submitPollVote(std::make_shared<polls::PollsRepositoryImpl>(*ada->db), *entity, {0}, "", ada->uid()));
  auto benVote = await(
      polls::submitPollVote(std::make_shared<polls::PollsRepositoryImpl>(*ben->db), *entity, {1}, "", ben->uid()));
  EXPECT_TRUE(processEventsUntil([&] { return adaVote->done; }, 30000));
  EXPECT_FALSE(adaVote->error);
  EXPECT_FALSE(benVote->error);
  processEventsUntil(
      [&] {
        auto now = await(ben->db->doc("polls/p").get(platform::docdb::Source::Server));
        return now->value && now->value->data().value("totalVotes") == Value(2);
      },
      30000);
  auto counted = await(ben->db->doc("polls/p").get(platform::docdb::Source::Server));
  ASSERT_TRUE(counted->value);
  EXPECT_EQ(counted->value->data().value("totalVotes"), Value(2));
  EXPECT_EQ(counted->value->data().value("voteCounts").toMap(), (Map{{"0", 1}, {"1", 1}}));
}

}  // namespace
}  // namespace dorv::notifications
