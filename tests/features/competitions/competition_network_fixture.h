// The competitions' runs over a gym's `dorv-backend` process: a server started in a folder of the
// test, climbers and organizers signed in through its relay page on clients of their own, and each
// user's session as the provider container the program would give them.
//
//   class MyTest : public competitions::test::CompetitionNetworkTest {};
//   TEST_F(MyTest, ...) {
//     auto olga = signedIn("Olga");
//     competitions::test::Computer organizer(*olga, "Olga", core::UserRole::organizer);
//     run(organizer.repo().saveBoulder(...));
//   }
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/auth/user_role.h"
#include "core/backend/auth_token_source.h"
#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions::test {

// What a user's session holds over their own client stack: the database and storage of their
// client, the signed-in user under `name`, and their role.
inline std::vector<platform::state::Override> sessionOverrides(::dorv::test::GymClient& client, const QString& name,
                                                               core::UserRole role) {
  auth::AppUser user;
  user.uid = client.uid();
  user.displayName = name;
  const std::optional<auth::AppUser> signedIn = user;
  return {core::databaseProvider.overrideWithValue(core::DatabaseHandle(client.db.get())),
          core::storageProvider.overrideWithValue(core::StorageHandle(client.storage.get())),
          auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
          core::currentRoleProvider.overrideWithValue(platform::state::AsyncValue<core::UserRole>::data(role))};
}

// One user's program on their computer: the provider container of their session.
struct Computer {
  Computer(::dorv::test::GymClient& client, const QString& name, core::UserRole role)
      : uid(client.uid()),
        container(std::make_unique<platform::state::ProviderContainer>(sessionOverrides(client, name, role))) {}
  CompetitionRepository& repo() { return *container->read(competitionRepositoryProvider); }
  template <typename P>
  void keep(const P& provider) {
    subs.push_back(container->listen(provider, [](const auto*, const auto&) {}));
  }
  std::optional<LeaderboardEntry> entryOf(const QString& compId, const QString& who) {
    const platform::state::AsyncValue<Leaderboard> board = container->read(leaderboardProvider(compId));
    const Leaderboard* value = board.valueOrNull();
    return value ? value->entryFor(who) : std::nullopt;
  }

  QString uid;
  std::unique_ptr<platform::state::ProviderContainer> container;
  std::vector<platform::state::ProviderSubscription> subs;
};

// A 640 x 480 PNG of `colour` with a white block, written to `path`.
inline QString photoFile(const QString& path, QColor colour) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(80, 60, 200, 150, Qt::white);
  image.save(path, "PNG");
  return path;
}

// The status of a GET of `url` by the caller of `idToken` and whether its body is an image.
inline std::pair<int, bool> fetch(const QString& url, const QString& idToken) {
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(url)};
  request.setRawHeader("Authorization", "Bearer " + idToken.toLatin1());
  QNetworkReply* reply = network.get(request);
  platform::async::test::processEventsUntil([&] { return reply->isFinished(); });
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool image = !QImage::fromData(reply->readAll()).isNull();
  delete reply;
  return {status, image};
}

// A gym's server in the test's folder, and the clients of the users who sign in to it. Retry
// timers of the clients run on a fake clock that the test moves.
class CompetitionNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start(folder())) << server_.output().toStdString();
  }
  QString folder() const { return dir_.filePath(QStringLiteral("server")); }
  // writeWhileStopped on this test's server, with its retry clock and at most 30 s a wait.
  bool writeWhileStopped(const QList<::dorv::test::GymClient*>& clients, const QList<platform::docdb::Write>& writes) {
    return ::dorv::test::writeWhileStopped(
        server_, folder(), clients, writes, retryClock_,
        [](const std::function<bool()>& done) { return platform::async::test::processEventsUntil(done, 30000); });
  }

  std::unique_ptr<::dorv::test::GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<::dorv::test::GymClient>(server_.webUrl(), dir_.filePath(name), retryClock_);
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }

  // The client's ID token now.
  QString idTokenOf(::dorv::test::GymClient& client) {
    auto token = finish(client.tokens->idToken());
    return token->value ? token->value->token : QString();
  }
  // The task's outcome once it ended (within 30 s); a failure is the test's to judge.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> finish(platform::async::Task<T>&& task) {
    auto out = platform::async::test::capture(std::move(task));
    EXPECT_TRUE(platform::async::test::processEventsUntil([&] { return out->done; }, 30000))
        << "no answer in time; the server said: " << server_.output().toStdString();
    return out;
  }
  // The task's outcome, which must not be a failure.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(platform::async::Task<T>&& task) {
    auto out = finish(std::move(task));
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out;
  }

  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  ::dorv::test::GymServer server_;
};

}  // namespace dorv::competitions::test
