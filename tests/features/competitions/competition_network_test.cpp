// An organizer and a climber on two computers sharing a gym's `dorv-backend` process (started by
// the test on 127.0.0.1 with the program's rules, triggers and storage rules): each with their own
// client stack over their own sockets, signed in through the server's relay page. The organizer
// prepares a competition with a cover, a map and boulder photos on the server's file store, sets a
// 40-character password and starts it; the climber joins with the 32 characters the organizers are
// shown and scores, and the server's live ranking reaches both.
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
#include "tests/features/competitions/competition_network_fixture.h"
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

using test::Computer;
using test::fetch;
using test::photoFile;

class CompetitionOverNetworkTest : public test::CompetitionNetworkTest {};

TEST_F(CompetitionOverNetworkTest, TheOrganizersPhotosPasswordAndTheClimbersScoreGoThroughTheServer) {
  auto olga = signedIn(QStringLiteral("Olga"));
  auto cyril = signedIn(QStringLiteral("Cyril"));
  ASSERT_FALSE(olga->uid().isEmpty());
  ASSERT_FALSE(cyril->uid().isEmpty());

  // The gym's administrator makes Olga an organizer, with the server stopped for it; both
  // computers come back by themselves.
  ASSERT_TRUE(
      writeWhileStopped({olga.get(), cyril.get()}, {Write::set("roles/" + olga->uid(), {{"role", "organizer"}})}));

  {
    auto probe = finish(olga->db->doc("users/" + olga->uid()).update({{"displayName", "Olga"}}));
    EXPECT_FALSE(probe->error) << platform::async::describeError(probe->error).toStdString();
  }
  Computer organizer(*olga, "Olga", core::UserRole::organizer);
  Computer climber(*cyril, "Cyril", core::UserRole::climber);
  const QString olgasToken = idTokenOf(*olga);

  const auto created = run(organizer.repo().createDraft(organizer.uid, "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  const QString password = QStringLiteral("Boulder-Cup-2026-Secret-Password-Long!!!");
  ASSERT_EQ(password.size(), 40);
  run(organizer.repo().setPlainPassword(compId, password));

  // The cover goes to the server's file store below the competition, and its address serves it.
  const auto cover =
      run(organizer.repo().uploadImage(compId, photoFile(dir_.filePath("cover.png"), Qt::darkRed), "cover"));
  ASSERT_TRUE(cover->value);
  EXPECT_TRUE(cover->value->startsWith(server_.webUrl() + "/v0/b/")) << cover->value->toStdString();
  EXPECT_TRUE(cover->value->contains("competitions%2F" + compId + "%2Fcover_")) << cover->value->toStdString();
  EXPECT_EQ(fetch(*cover->value, olgasToken), std::make_pair(200, true));
  // The climber is not of the competition's team: the server's storage rules refuse his upload.
  const auto intrusion =
      finish(climber.repo().uploadImage(compId, photoFile(dir_.filePath("mine.png"), Qt::gray), "map"));
  EXPECT_TRUE(intrusion->failedWith<platform::storage::StorageException>())
      << platform::async::describeError(intrusion->error).toStdString();

  // A boulder with two photos, then edited: the first photo dropped and a third added. The dropped
  // photo is removed from the server; the kept one stays where it was.
  CompetitionBoulder slab;
  slab.competitionId = compId;
  slab.name = QStringLiteral("Slab");
  slab.creatorId = organizer.uid;
  slab.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  const auto saved = run(organizer.repo().saveBoulder(
      slab, {photoFile(dir_.filePath("a.png"), Qt::darkBlue), photoFile(dir_.filePath("b.png"), Qt::darkGreen)}, {}));
  ASSERT_TRUE(saved->value);
  const CompetitionBoulder first = *saved->value;
  ASSERT_FALSE(first.id.isEmpty());
  ASSERT_EQ(first.photoUrls.size(), 2);
  for (const QString& url : first.photoUrls) {
    EXPECT_TRUE(url.contains("competitions%2F" + compId + "%2Fboulders%2F" + first.id + "%2F")) << url.toStdString();
    EXPECT_EQ(fetch(url, olgasToken), std::make_pair(200, true)) << url.toStdString();
  }
  const auto edited = run(organizer.repo().saveBoulder(
      first.copyWith({first.photoUrls.at(1)}), {photoFile(dir_.filePath("c.png"), Qt::darkCyan)}, first.photoUrls));
  ASSERT_TRUE(edited->value);
  const CompetitionBoulder boulder = *edited->value;
  EXPECT_EQ(boulder.id, first.id);
  ASSERT_EQ(boulder.photoUrls.size(), 2);
  EXPECT_EQ(boulder.photoUrls.at(0), first.photoUrls.at(1));
  EXPECT_FALSE(first.photoUrls.contains(boulder.photoUrls.at(1)));
  EXPECT_EQ(fetch(first.photoUrls.at(0), olgasToken).first, 404) << "the dropped photo is gone";
  for (const QString& url : boulder.photoUrls)
    EXPECT_EQ(fetch(url, olgasToken), std::make_pair(200, true)) << url.toStdString();

  run(organizer.repo().patch(compId, {{"name", "Cup"}, {"draft", Value::deleteField()}, {"isHiddenFromWalls", false}}));
  run(organizer.repo().start(compId));

  // What the organizers are shown: the first 32 characters.
  std::optional<QString> shown;
  const auto watching =
      organizer.repo().watchPlainPassword(compId).listen([&shown](const std::optional<QString>& p) { shown = p; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }, 30000));
  EXPECT_EQ(shown, password.left(32));

  // The climber finds the running competition among the active ones, and sees the boulder as the
  // organizer left it.
  organizer.keep(leaderboardProvider(compId));
  climber.keep(leaderboardProvider(compId));
  climber.keep(activeCompetitionProvider);
  ASSERT_TRUE(processEventsUntil(
      [&] {
        const auto active = climber.container->read(activeCompetitionProvider);
        return active.valueOrNull() && active.valueOrNull()->size() == 1 && active.valueOrNull()->first().id == compId;
      },
      30000))
      << "the climber never saw the competition";
  QList<CompetitionBoulder> seen;
  const auto boulders =
      climber.repo().watchBoulders(compId).listen([&seen](const QList<CompetitionBoulder>& b) { seen = b; });
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }, 30000));
  EXPECT_EQ(seen.first().photoUrls, boulder.photoUrls);

  // The organizer adds the gym's map; the climber's program shows it from the server.
  const auto map =
      run(organizer.repo().uploadImage(compId, photoFile(dir_.filePath("map.png"), Qt::darkYellow), "map"));
  ASSERT_TRUE(map->value);
  climber.keep(compMapUrlProvider(compId));
  run(organizer.repo().patch(compId, {{"mapImageUrl", *map->value}}));
  EXPECT_TRUE(processEventsUntil(
      [&] { return climber.container->read(compMapUrlProvider(compId)) == std::optional<QString>(*map->value); },
      30000))
      << "the climber never got the map";
  EXPECT_EQ(fetch(*map->value, idTokenOf(*cyril)), std::make_pair(200, true));

  // A wrong proof is refused by the server; the shown text joins.
  const auto refused = finish(climber.repo().join(climber.uid, compId, "Cyril", hashPassword("wrong")));
  EXPECT_TRUE(refused->failedWith<CompetitionJoinDenied>())
      << platform::async::describeError(refused->error).toStdString();
  run(climber.repo().join(climber.uid, compId, "Cyril", hashPassword(*shown)));

  // One top on the second try; the server's trigger ranks it on its next step.
  Scorecard card;
  card.competitionId = compId;
  card.uid = climber.uid;
  card.climberName = QStringLiteral("Cyril");
  BoulderAttempt attempt;
  attempt.competitionId = compId;
  attempt.boulderId = boulder.id;
  attempt.climberUid = card.uid;
  attempt.climberName = card.climberName;
  attempt.failedAttempts = 1;
  attempt.tops = 1;
  attempt.zoneAttempts = 1;
  attempt.attemptsToTop = 2;
  attempt.attemptsToZone = 1;
  attempt.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 1), Qt::UTC);
  run(climber.repo().saveScorecard(card.withResult(attempt), std::nullopt));

  // The server's trigger ranks the stored results into the live document on its next step.
  std::optional<platform::docdb::Map> ranked;
  const auto liveWatch = cyril->db->doc("competitions/" + compId + "/leaderboard/live")
                             .snapshots()
                             .listen([&ranked](const platform::docdb::DocumentSnapshot& doc) {
                               const platform::docdb::Array entries = doc.data().value("entries").toArray();
                               if (doc.exists() && !entries.isEmpty()) ranked = entries.first().toMap();
                             });
  ASSERT_TRUE(processEventsUntil([&] { return ranked.has_value(); }, 30000))
      << "the server never ranked the climber; it said: " << server_.output().toStdString();
  EXPECT_EQ(ranked->value("u").toString(), climber.uid);
  EXPECT_EQ(ranked->value("tops").toInt(), 1);
  EXPECT_EQ(ranked->value("r").toInt(), 1);
  // Both computers show that ranking.
  for (Computer* computer : {&organizer, &climber}) {
    ASSERT_TRUE(processEventsUntil(
        [&] {
          const std::optional<LeaderboardEntry> entry = computer->entryOf(compId, climber.uid);
          return entry && entry->tops == 1;
        },
        30000))
        << computer->uid.toStdString() << " never saw the ranked result";
    const std::optional<LeaderboardEntry> entry = computer->entryOf(compId, climber.uid);
    EXPECT_EQ(entry->rank, 1);
    EXPECT_EQ(entry->zones, 1);
    EXPECT_EQ(entry->attemptsToTop, 2);
    EXPECT_EQ(entry->attemptsToZone, 1);
    EXPECT_EQ(entry->name, QStringLiteral("Cyril"));
  }
}

}  // namespace
}  // namespace dorv::competitions
