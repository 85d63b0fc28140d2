// Two organizers of one competition on two computers sharing a gym's `dorv-backend` process (the
// program's rules, triggers and storage rules): both add a photo to a boulder they opened at the
// same time and neither save removes the other's file; then the co-organizer duplicates the
// competition and the copy's photos are files of its own on the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/localization/app_strings.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/storage/storage_types.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Value;
using platform::docdb::Write;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

// One user's program on their computer: the provider container of their session over their own
// client stack.
struct Computer {
  Computer(test::GymClient& client, const QString& name, core::UserRole role) : uid(client.uid()) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = name;
    const std::optional<auth::AppUser> signedIn = user;
    container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        core::databaseProvider.overrideWithValue(core::DatabaseHandle(client.db.get())),
        core::storageProvider.overrideWithValue(core::StorageHandle(client.storage.get())),
        auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
        core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role))});
  }
  CompetitionRepository& repo() { return *container->read(competitionRepositoryProvider); }
  template <typename P>
  void keep(const P& provider) {
    subs.push_back(container->listen(provider, [](const auto*, const auto&) {}));
  }
  std::optional<LeaderboardEntry> entryOf(const QString& compId, const QString& who) {
    const AsyncValue<Leaderboard> board = container->read(leaderboardProvider(compId));
    const Leaderboard* value = board.valueOrNull();
    return value ? value->entryFor(who) : std::nullopt;
  }

  QString uid;
  std::unique_ptr<ProviderContainer> container;
  std::vector<ProviderSubscription> subs;
};

QString photoFile(const QString& path, QColor colour) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(80, 60, 200, 150, Qt::white);
  image.save(path, "PNG");
  return path;
}

// The status of a GET of `url` and whether its body is an image.
std::pair<int, bool> fetch(const QString& url) {
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
  processEventsUntil([&] { return reply->isFinished(); });
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool image = !QImage::fromData(reply->readAll()).isNull();
  delete reply;
  return {status, image};
}

class CompetitionCopyOverNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start(folder())) << server_.output().toStdString();
  }
  QString folder() const { return dir_.filePath(QStringLiteral("server")); }

  std::unique_ptr<test::GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<test::GymClient>(server_.webUrl(), dir_.filePath(name), retryClock_);
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }

  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> finish(Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }, 30000))
        << "no answer in time; the server said: " << server_.output().toStdString();
    return out;
  }
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(Task<T>&& task) {
    auto out = finish(std::move(task));
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out;
  }

  QTemporaryDir dir_;
  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(CompetitionCopyOverNetworkTest, TwoOrganizersPhotosSurviveEachOthersSavesAndTheCoOrganizersCopy) {
  auto olga = signedIn(QStringLiteral("Olga"));
  auto petra = signedIn(QStringLiteral("Petra"));
  ASSERT_FALSE(olga->uid().isEmpty());
  ASSERT_FALSE(petra->uid().isEmpty());
  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return !olga->transport->isConnected() && !petra->transport->isConnected(); }));
  test::writeAsBackend(folder(), {Write::set("roles/" + olga->uid(), {{"role", "organizer"}}),
                                  Write::set("roles/" + petra->uid(), {{"role", "organizer"}})});
  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  ASSERT_TRUE(processEventsUntil(
      [&] {
        retryClock_.advance(1s);
        return olga->transport->isConnected() && petra->transport->isConnected();
      },
      30000));
  Computer first(*olga, "Olga", core::UserRole::organizer);
  Computer second(*petra, "Petra", core::UserRole::organizer);

  const auto created = run(first.repo().createDraft(first.uid, "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  run(first.repo().setCoAuthors(compId, {second.uid}, {"Petra"}));

  CompetitionBoulder slab;
  slab.competitionId = compId;
  slab.name = QStringLiteral("Slab");
  slab.creatorId = first.uid;
  slab.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  const auto saved = run(first.repo().saveBoulder(slab, {photoFile(dir_.filePath("a.png"), Qt::darkBlue)}, {}));
  ASSERT_TRUE(saved->value);
  const CompetitionBoulder opened = *saved->value;

  // Both organizers have the boulder open with its one photo; each adds one.
  const auto petrasSave =
      run(second.repo().saveBoulder(opened, {photoFile(dir_.filePath("b.png"), Qt::darkGreen)}, opened.photoUrls));
  ASSERT_TRUE(petrasSave->value);
  ASSERT_EQ(petrasSave->value->photoUrls.size(), 2);
  const QString petrasPhoto = petrasSave->value->photoUrls.at(1);
  const auto olgasSave =
      run(first.repo().saveBoulder(opened, {photoFile(dir_.filePath("c.png"), Qt::darkCyan)}, opened.photoUrls));
  ASSERT_TRUE(olgasSave->value);
  EXPECT_EQ(fetch(petrasPhoto), std::make_pair(200, true)) << "Petra's photo stays on the server";
  for (const QString& url : olgasSave->value->photoUrls) EXPECT_EQ(fetch(url), std::make_pair(200, true));

  // The co-organizer duplicates it: the copy is hers, with Olga on its team and photos of its own.
  const auto copied = run(second.repo().duplicateCompetition(compId, second.uid, "Petra", "", {}));
  ASSERT_TRUE(copied->value);
  const auto copy = run(second.repo().getById(*copied->value));
  ASSERT_TRUE(copy->value && *copy->value);
  EXPECT_EQ((*copy->value)->creatorId, second.uid);
  EXPECT_EQ((*copy->value)->coAuthorIds, QStringList({first.uid}));
  EXPECT_EQ((*copy->value)->name, core::AppStrings::current().compDefaultCopyName()) << "a nameless source";
  EXPECT_TRUE((*copy->value)->draft) << "a draft's copy is a draft";
  const auto copiedBoulders = finish(second.repo().watchBoulders(*copied->value).first());
  ASSERT_TRUE(copiedBoulders->value);
  ASSERT_EQ(copiedBoulders->value->size(), 1);
  const CompetitionBoulder& copiedSlab = copiedBoulders->value->at(0);
  ASSERT_EQ(copiedSlab.photoUrls.size(), olgasSave->value->photoUrls.size());
  for (const QString& url : copiedSlab.photoUrls) {
    EXPECT_TRUE(url.contains("competitions%2F" + *copied->value + "%2Fboulders%2F")) << url.toStdString();
    EXPECT_EQ(fetch(url), std::make_pair(200, true));
  }
}

}  // namespace
}  // namespace dorv::competitions
