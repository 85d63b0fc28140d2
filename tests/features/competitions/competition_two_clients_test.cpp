// An organizer and a climber, each with their own client and session state, on one embedded
// backend with the program's rules and triggers: the organizer publishes and starts a competition
// with a 40-character password, the climber joins with the 32 characters the organizers are shown,
// scores, and one step of the backend's clock later both see the result in the live ranking.
#include <gtest/gtest.h>

#include <chrono>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::async::test::capture;
using platform::docdb::Value;
using platform::docdb::Write;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

// One user's program: their database client and the provider container of their session.
struct Session {
  Session(test::TestBackend& backend, const QString& uid, const QString& name, core::UserRole role)
      : client(backend.makeClient(uid)) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = name;
    const std::optional<auth::AppUser> signedIn = user;
    container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        core::databaseProvider.overrideWithValue(core::DatabaseHandle(client->db.get())),
        core::storageProvider.overrideWithValue(core::StorageHandle(nullptr)),
        auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
        core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role))});
  }
  CompetitionRepository& repo() { return *container->read(competitionRepositoryProvider); }
  void follow(const QString& compId) {
    subs.push_back(container->listen(leaderboardProvider(compId), [](const auto*, const auto&) {}));
  }
  std::optional<LeaderboardEntry> entryOf(const QString& compId, const QString& uid) {
    const AsyncValue<Leaderboard> board = container->read(leaderboardProvider(compId));
    const Leaderboard* value = board.valueOrNull();
    return value ? value->entryFor(uid) : std::nullopt;
  }

  std::unique_ptr<test::BackendClient> client;
  std::unique_ptr<ProviderContainer> container;
  std::vector<ProviderSubscription> subs;
};

class CompetitionTwoClientsTest : public ::testing::Test {
 protected:
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out;
  }

  bool joinRefused(Session& session, const QString& compId, const QString& proof) {
    auto out = capture(session.repo().join(session.client->tokens->currentUid(), compId, "Cyril", proof));
    backend_.settle();
    if (!out->error) return false;
    try {
      std::rethrow_exception(out->error);
    } catch (const CompetitionJoinDenied&) {
      return true;
    } catch (...) {
      return false;
    }
  }

  test::TestBackend backend_;
};

TEST_F(CompetitionTwoClientsTest, AClimberJoinsWithTheShownPasswordAndBothSeeTheLiveRanking) {
  backend_.serverWrite({Write::set("roles/org", {{"role", "organizer"}})});
  Session organizer(backend_, "org", "Olga", core::UserRole::organizer);
  Session climber(backend_, "climber", "Cyril", core::UserRole::climber);

  // The organizer prepares and starts the competition.
  const auto created = run(organizer.repo().createDraft("org", "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  const QString password = QStringLiteral("Boulder-Cup-2026-Secret-Password-Long!!!");
  ASSERT_EQ(password.size(), 40);
  run(organizer.repo().setPlainPassword(compId, password));
  CompetitionBoulder slab;
  slab.competitionId = compId;
  slab.name = QStringLiteral("Slab");
  slab.creatorId = QStringLiteral("org");
  slab.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  const auto saved = run(organizer.repo().saveBoulder(slab, {}, {}));
  ASSERT_TRUE(saved->value);
  const QString boulderId = saved->value->id;
  run(organizer.repo().patch(compId, {{"name", "Cup"}, {"draft", Value::deleteField()}, {"isHiddenFromWalls", false}}));
  run(organizer.repo().start(compId));

  // What the organizers are shown: the first 32 characters.
  std::optional<QString> shown;
  const auto watching =
      organizer.repo().watchPlainPassword(compId).listen([&shown](const std::optional<QString>& p) { shown = p; });
  backend_.settle();
  ASSERT_EQ(shown, password.left(32));

  organizer.follow(compId);
  climber.follow(compId);
  climber.subs.push_back(climber.container->listen(activeCompetitionProvider, [](const auto*, const auto&) {}));
  backend_.advance(5s);

  // The climber finds the competition among the active ones and joins with the shown text; the
  // whole typed password was never stored, so only the shown part joins.
  const auto active = climber.container->read(activeCompetitionProvider);
  ASSERT_TRUE(active.valueOrNull());
  ASSERT_EQ(active.valueOrNull()->size(), 1);
  EXPECT_EQ(active.valueOrNull()->first().id, compId);
  EXPECT_TRUE(joinRefused(climber, compId, hashPassword(QStringLiteral("wrong"))));
  run(climber.repo().join("climber", compId, "Cyril", hashPassword(*shown)));

  // One top on the second try.
  Scorecard card;
  card.competitionId = compId;
  card.uid = QStringLiteral("climber");
  card.climberName = QStringLiteral("Cyril");
  BoulderAttempt attempt;
  attempt.competitionId = compId;
  attempt.boulderId = boulderId;
  attempt.climberUid = card.uid;
  attempt.climberName = card.climberName;
  attempt.failedAttempts = 1;
  attempt.tops = 1;
  attempt.zoneAttempts = 1;
  attempt.attemptsToTop = 2;
  attempt.attemptsToZone = 1;
  attempt.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 1), Qt::UTC);
  run(climber.repo().saveScorecard(card.withResult(attempt), std::nullopt));

  const std::optional<LeaderboardEntry> before = organizer.entryOf(compId, "climber");
  EXPECT_TRUE(!before || before->tops == 0) << "the ranking waits for the backend's next step";

  backend_.advance(5s);
  for (Session* session : {&organizer, &climber}) {
    const std::optional<LeaderboardEntry> entry = session->entryOf(compId, "climber");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rank, 1);
    EXPECT_EQ(entry->tops, 1);
    EXPECT_EQ(entry->zones, 1);
    EXPECT_EQ(entry->attemptsToTop, 2);
    EXPECT_EQ(entry->attemptsToZone, 1);
    EXPECT_EQ(entry->name, QStringLiteral("Cyril"));
  }
}

}  // namespace
}  // namespace dorv::competitions
