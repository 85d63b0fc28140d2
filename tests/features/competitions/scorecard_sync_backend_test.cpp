// The scorecard sync against the embedded backend under the program's rules, with the climber's
// connection cut and restored: results entered offline never read as saved before the server has
// them, survive a restart of the application (the backup and the client's own queue), go out
// after reconnecting and end equal on the server and on the device; an organizer's correction on
// another client reaches the climber; and the shell's rescue sends a backup an earlier run left.
#include <gtest/gtest.h>

#include <chrono>

#include "core/auth/auth_state.h"
#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/providers/scorecard_sync.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/device/preferences_store.h"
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

const QString kClimber = QStringLiteral("climber");

// One run of the program for one user: the provider container over the user's client and the
// device's preferences store.
struct ProgramRun {
  ProgramRun(test::BackendClient& client, const QString& uid, const QString& name, core::UserRole role,
             platform::device::PreferencesStore& prefs) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = name;
    const std::optional<auth::AppUser> signedIn = user;
    container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        core::databaseProvider.overrideWithValue(core::DatabaseHandle(client.db.get())),
        core::storageProvider.overrideWithValue(core::StorageHandle(nullptr)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs), auth::authStateProvider.overrideWithValue(signedIn),
        auth::currentUserProvider.overrideWithValue(signedIn),
        core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role))});
  }
  CompetitionRepository& repo() { return *container->read(competitionRepositoryProvider); }

  std::unique_ptr<ProviderContainer> container;
};

class ScorecardSyncBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server stamps its documents by the real clock; the devices' clocks start there too, as
    // on a device whose clock is right, and run ahead by what the test advances (the server clock
    // estimate learns that).
    backend_.scheduler().setNow(QDateTime::currentDateTimeUtc());
    core::ServerClock::reset();
    backend_.serverWrite({Write::set("roles/org", {{"role", "organizer"}})});
    organizerClient_ = backend_.makeClient("org");
    climberClient_ = backend_.makeClient(kClimber);
    organizer_ =
        std::make_unique<ProgramRun>(*organizerClient_, "org", "Olga", core::UserRole::organizer, organizerPrefs_);

    // A running competition with two boulders that the climber has joined.
    compId_ = *run(organizer_->repo().createDraft("org", "Olga"))->value;
    run(organizer_->repo().setPlainPassword(compId_, QStringLiteral("cup-password")));
    for (const char* name : {"Slab", "Roof"}) {
      CompetitionBoulder b;
      b.competitionId = compId_;
      b.name = QString::fromLatin1(name);
      b.creatorId = QStringLiteral("org");
      b.createdAt = backend_.scheduler().now();
      boulders_.append(run(organizer_->repo().saveBoulder(b, {}, {}))->value->id);
    }
    run(organizer_->repo().patch(compId_,
                                 {{"name", "Cup"}, {"draft", Value::deleteField()}, {"isHiddenFromWalls", false}}));
    run(organizer_->repo().start(compId_));
    startClimber();
    run(climber_->repo().join(kClimber, compId_, "Cyril", hashPassword(QStringLiteral("cup-password"))));
  }
  void TearDown() override {
    listening_.close();
    rescue_.close();
    backend_.settle();
    climber_.reset();
    organizer_.reset();
    backend_.settle();
    core::ServerClock::reset();
  }

  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out;
  }

  void startClimber() {
    climber_ = std::make_unique<ProgramRun>(*climberClient_, kClimber, "Cyril", core::UserRole::climber, climberPrefs_);
  }
  // The live screen: listens to the sync and lets it create the scorecard.
  void openLive() {
    listening_ = climber_->container->listen(scorecardSyncProvider(args()), [](const auto*, const auto&) {});
    backend_.settle();
    sync().allowCreate(true);
    backend_.settle();
  }
  // The application ends: the screen and the session go, then the client.
  void quitClimber() {
    listening_.close();
    backend_.settle();
    climber_.reset();
    backend_.settle();
  }

  ClimberAttemptsArgs args() const { return {compId_, kClimber}; }
  ScorecardSyncNotifier& sync() { return climber_->container->notifier(scorecardSyncProvider(args())); }
  ScorecardSyncState state() { return climber_->container->read(scorecardSyncProvider(args())); }
  void enter(int boulder, qint64 failed, bool top = false) {
    BoulderAttempt a;
    a.competitionId = compId_;
    a.boulderId = boulders_.at(boulder);
    a.climberUid = kClimber;
    a.climberName = QStringLiteral("Cyril");
    a.failedAttempts = failed;
    if (top) {
      a.tops = 1;
      a.zoneAttempts = 1;
    }
    sync().updateResult(a.normalized());
    backend_.settle();
  }
  std::optional<Scorecard> serverCard() {
    const auto doc = backend_.serverDocument("competitions/" + compId_ + "/scorecards/" + kClimber);
    if (!doc) return std::nullopt;
    return Scorecard::fromFirestore(compId_, kClimber, doc->data);
  }
  bool hasBackup() const { return climberPrefs_.containsKey(scorecardBackupKey(compId_, kClimber)); }

  static QMap<QString, std::pair<qint64, qint64>> resultsOf(const Scorecard& card) {
    QMap<QString, std::pair<qint64, qint64>> out;  // failed attempts, tops
    for (auto it = card.results.constBegin(); it != card.results.constEnd(); ++it)
      out.insert(it.key(), {it->failedAttempts, it->tops});
    return out;
  }

  test::TestBackend backend_;
  platform::device::MemoryPreferencesStore organizerPrefs_;
  platform::device::MemoryPreferencesStore climberPrefs_;
  std::unique_ptr<test::BackendClient> organizerClient_;
  std::unique_ptr<test::BackendClient> climberClient_;
  std::unique_ptr<ProgramRun> organizer_;
  std::unique_ptr<ProgramRun> climber_;
  QString compId_;
  QStringList boulders_;
  ProviderSubscription listening_;
  ProviderSubscription rescue_;
};

TEST_F(ScorecardSyncBackendTest, OfflineResultsAreNeverSavedBeforeTheServerHasThemAndSurviveARestart) {
  openLive();
  enter(0, 2);
  backend_.advance(2s);
  ASSERT_EQ(state().status, ScorecardSyncStatus::synced);
  ASSERT_TRUE(serverCard());
  EXPECT_EQ(serverCard()->results.value(boulders_[0]).failedAttempts, 2);

  climberClient_->transport->cutConnection();
  backend_.settle();
  enter(0, 3);
  backend_.advance(1s);
  enter(1, 0, true);
  for (int i = 0; i < 4; ++i) {
    backend_.advance(3s);
    EXPECT_EQ(state().status, ScorecardSyncStatus::pending) << i;
  }
  EXPECT_TRUE(hasBackup());
  EXPECT_EQ(serverCard()->results.value(boulders_[0]).failedAttempts, 2);

  // The application ends offline and starts again, still offline.
  quitClimber();
  backend_.restart(*climberClient_, kClimber + ".cache");
  startClimber();
  openLive();
  EXPECT_EQ(resultsOf(state().scorecard),
            (QMap<QString, std::pair<qint64, qint64>>{{boulders_[0], {3, 0}}, {boulders_[1], {0, 1}}}));
  backend_.advance(10s);
  EXPECT_NE(state().status, ScorecardSyncStatus::synced);
  EXPECT_TRUE(hasBackup());

  climberClient_->transport->restoreConnection();
  backend_.advance(35s);
  EXPECT_EQ(state().status, ScorecardSyncStatus::synced);
  EXPECT_FALSE(hasBackup());
  ASSERT_TRUE(serverCard());
  EXPECT_EQ(resultsOf(*serverCard()), resultsOf(state().scorecard));
  EXPECT_EQ(serverCard()->totals().tops, 1);
}

TEST_F(ScorecardSyncBackendTest, AnOrganizersCorrectionOnAnotherClientReachesTheClimber) {
  openLive();
  enter(0, 4);
  backend_.advance(2s);
  ASSERT_EQ(state().status, ScorecardSyncStatus::synced);

  BoulderAttempt corrected = state().scorecard.results.value(boulders_[0]);
  corrected.failedAttempts = 1;
  corrected.tops = 1;
  corrected.zoneAttempts = 1;
  corrected.updatedAt = backend_.scheduler().now();
  run(organizer_->repo().setClimberResult(*serverCard(), boulders_[0], corrected.normalized(), "org"));
  backend_.advance(1s);
  const BoulderAttempt shown = state().scorecard.results.value(boulders_[0]);
  EXPECT_EQ(shown.failedAttempts, 1);
  EXPECT_EQ(shown.tops, 1);
  EXPECT_EQ(state().status, ScorecardSyncStatus::synced);
}

TEST_F(ScorecardSyncBackendTest, TheShellsRescueSendsTheBackupOfAnEarlierRun) {
  openLive();
  backend_.advance(1s);
  climberClient_->transport->cutConnection();
  backend_.settle();
  enter(0, 5);
  backend_.advance(3s);
  ASSERT_TRUE(hasBackup());
  quitClimber();
  // The next run starts with an empty cache: only the backup knows the result.
  backend_.restart(*climberClient_, kClimber + ".second.cache");
  climberClient_->transport->restoreConnection();
  startClimber();

  core::AuthSession session;
  session.setUser(core::AppUser{kClimber, QStringLiteral("Cyril")});
  core::AuthStateNotifier::setSource(&session);
  rescue_ = climber_->container->listen(scorecardRescueProvider, [](const auto*, const auto&) {});
  backend_.advance(5s);
  ASSERT_TRUE(serverCard());
  EXPECT_EQ(serverCard()->results.value(boulders_[0]).failedAttempts, 5);
  EXPECT_FALSE(hasBackup());
  EXPECT_FALSE(climber_->container->exists(scorecardSyncProvider(args())));
  rescue_.close();
  backend_.settle();
  core::AuthStateNotifier::setSource(nullptr);
}

}  // namespace
}  // namespace dorv::competitions
