// The organizer, a climber and a spectator on three computers sharing a gym's `dorv-backend`
// process (started by the test on 127.0.0.1 with the program's rules and triggers), each signed in
// through the server's relay page on their own sockets. The climber opens the competition's link
// in the program's window and is joined without a tap; the organizer starts from their computer
// and the climber's screen turns to scoring; the climber's top reaches the server's ranking, which
// the climber's ranking tab and the spectator's screen both show; the climber declares being done.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/server_clock.h"
#include "core/widgets/form_fields.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/backend/leaderboard_trigger.h"
#include "features/competitions/domain/ranking.h"
#include "features/competitions/domain/scoring.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/widgets/comp_sync_chip.h"
#include "features/competitions/presentation/screens/comp_watch_screen.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/tab_bar.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramOn;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::AsyncValue;

// Another computer's session: a provider scope over that user's client.
struct Computer {
  Computer(test::GymClient& client, const QString& name, core::UserRole role) : uid(client.uid()) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = name;
    const std::optional<auth::AppUser> signedIn = user;
    scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            core::databaseProvider.overrideWithValue(core::DatabaseHandle(client.db.get())),
            core::storageProvider.overrideWithValue(core::StorageHandle(client.storage.get())),
            auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
            core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role))}));
    scope->resize(420, 800);
  }
  CompetitionRepository& repo() { return *scope->container().read(competitionRepositoryProvider); }

  QString uid;
  std::unique_ptr<platform::state::ProviderScope> scope;
};

class CompLiveOverNetworkTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    // The server judges the time by its real clock; the devices' clocks start there too.
    fake_.setNow(QDateTime::currentDateTimeUtc());
    core::ServerClock::reset();
    ASSERT_TRUE(server_.start(folder())) << server_.output().toStdString();
  }
  void TearDown() override { core::ServerClock::reset(); }
  QString folder() const { return testBackend_.filePath("server"); }

  // The program's due work and the sockets' answers, until `done`; at most 30 s.
  bool waitUi(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (true) {
      settleUi();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      retryClock_.advance(200ms);
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
  }
  std::unique_ptr<test::GymClient> signedIn(const QString& name) {
    auto client = std::make_unique<test::GymClient>(server_.webUrl(), testBackend_.filePath(name), retryClock_,
                                                    [this](const std::function<bool()>& done) { return waitUi(done); });
    QString error;
    EXPECT_TRUE(client->signIn(name, &error)) << name.toStdString() << ": " << error.toStdString();
    return client;
  }
  template <typename T>
  void run(platform::async::Task<T>&& task) {
    auto out = platform::async::test::capture(std::move(task));
    EXPECT_TRUE(waitUi([&] { return out->done; })) << "no answer; the server said: " << server_.output().toStdString();
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  }
  // The gym's administrator makes `organizer` an organizer and files her scheduled competition "c1"
  // (password "Boulder", two boulders, `spectator` invited), with the server stopped for it; the
  // computers come back by themselves.
  void fileCompetition(const QString& organizer, const QString& spectator, const QList<test::GymClient*>& clients) {
    ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
    const auto allConnected = [&](bool connected) {
      for (test::GymClient* client : clients)
        if (client->transport->isConnected() != connected) return false;
      return true;
    };
    ASSERT_TRUE(waitUi([&] { return allConnected(false); })) << "the clients never saw the server go";
    QList<Write> writes{
        Write::set("roles/" + organizer, Map{{"role", "organizer"}}),
        Write::set("competitions/c1", Map{{"name", "Boulder Cup"},
                                          {"location", "Bratislava"},
                                          {"creatorId", organizer},
                                          {"creatorName", "Olga"},
                                          {"status", "scheduled"},
                                          {"scoringVersion", 2},
                                          {"isHiddenFromWalls", false},
                                          {"showLiveLeaderboard", true},
                                          {"durationMinutes", 90},
                                          {"spectatorIds", platform::docdb::Array{spectator}},
                                          {"spectatorNames", platform::docdb::Array{"Sam"}},
                                          {"createdAt", Timestamp{1}}}),
        Write::set("competitions/c1/private/secret", Map{{"climberPassword", "Boulder"},
                                                         {"climberPasswordHash", hashPassword("Boulder")},
                                                         {"climberPasswordHashLower", hashPassword("boulder")}})};
    for (int i = 1; i <= 2; ++i)
      writes << Write::set(QStringLiteral("competitions/c1/boulders/b%1").arg(i),
                           Map{{"name", QStringLiteral("Boulder %1").arg(i)},
                               {"order", i - 1},
                               {"competitionId", "c1"},
                               {"creatorId", organizer}});
    test::writeAsBackend(folder(), writes);
    ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
    ASSERT_TRUE(waitUi([&] { return allConnected(true); })) << "the clients did not come back";
  }
  static QString rankOf(QWidget* within, const QString& uid) {
    QWidget* row = nullptr;
    for (QWidget* w : within->findChildren<QWidget*>(QStringLiteral("compRankRow_") + uid))
      if (w->isVisible()) row = w;
    auto* place = row ? row->findChild<QLabel*>(QStringLiteral("compRankPlace")) : nullptr;
    return place ? place->text() : QString();
  }

  platform::async::FakeScheduler retryClock_{QDateTime::currentDateTimeUtc()};
  test::GymServer server_;
};

TEST_F(CompLiveOverNetworkTest, AClimberJoinsByLinkScoresAndTheServersRankingReachesTheSpectator) {
  auto olgaClient = signedIn(QStringLiteral("Olga"));
  auto adaClient = signedIn(QStringLiteral("Ada"));
  auto samClient = signedIn(QStringLiteral("Sam"));
  const QString olga = olgaClient->uid(), ada = adaClient->uid(), sam = samClient->uid();
  ASSERT_FALSE(olga.isEmpty() || ada.isEmpty() || sam.isEmpty());

  // The gym's administrator makes Olga an organizer and files her scheduled competition, with the
  // server stopped for it; the computers come back by themselves.
  fileCompetition(olga, sam, {olgaClient.get(), adaClient.get(), samClient.get()});

  Computer organizer(*olgaClient, "Olga", core::UserRole::organizer);
  Computer spectator(*samClient, "Sam", core::UserRole::climber);
  auto* watch = new CompWatchScreen(QStringLiteral("c1"));
  spectator.scope->setChild(watch);
  spectator.scope->show();

  // Ada's computer: the program's window opens the link and joins without a tap.
  ProgramOn program(*adaClient);
  test::ProgramWindow window(
      "/comp/c1.Boulder", 420, [this] { settleUi(); }, deviceOverrides());
  ASSERT_TRUE(waitUi([&] { return window.find("compLiveWaiting") != nullptr; }))
      << window.router()->location().toStdString() << "; the server said: " << server_.output().toStdString();
  EXPECT_EQ(window.router()->location(), "/competitions/c1/live");
  EXPECT_FALSE(window.router()->canPop()) << "the gate was replaced";

  // Olga starts; Ada's screen turns to scoring by itself.
  run(organizer.repo().start(QStringLiteral("c1")));
  ASSERT_TRUE(waitUi([&] {
    auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b1");
    return tile && tile->inputs().enabled;
  })) << "the climber's screen never opened scoring";

  // A top on the first try; the scorecard goes to the server.
  auto* top = window.find<BoulderLiveTile>("boulderLiveTile_b1")->findChild<QAbstractButton*>("compTileTop");
  ASSERT_NE(top, nullptr);
  QTest::mouseClick(top, Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(window.press("compConfirmTopYes"));
  advanceUi(2s);

  // The server's trigger ranks it on its next step: the spectator and Ada's ranking tab show it.
  const QString gold = QString::fromUtf8("\xF0\x9F\xA5\x87");  // the first place's medal
  EXPECT_TRUE(waitUi([&] { return rankOf(watch, ada) == gold; }))
      << "the spectator never saw the ranking; the server said: " << server_.output().toStdString();
  auto* tabs = window.find<platform::ui::TabBar>("compLiveTabs");
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_TRUE(waitUi([&] { return rankOf(window.topPage(), ada) == gold; })) << "the climber never saw the ranking";

  // Ada is done: locked on her screen, and the server keeps the scorecard closed.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  settleUi();
  ASSERT_TRUE(window.press("compLiveFinish"));
  advanceUi(3s);
  ASSERT_TRUE(window.press("compFinishConfirm"));
  EXPECT_NE(window.find("compLiveLocked"), nullptr);
  std::optional<bool> finished;
  const auto card = olgaClient->db->doc("competitions/c1/scorecards/" + ada)
                        .snapshots()
                        .listen([&finished](const platform::docdb::DocumentSnapshot& doc) {
                          if (doc.exists()) finished = doc.data().value("finished").toBool();
                        });
  EXPECT_TRUE(waitUi([&] {
    advanceUi(200ms);
    return finished == true;
  })) << "the organizer never saw the finished scorecard";
}

// A wrong password typed at the gate: the server refuses the join and the gate says so, with the
// typed text still in the field (the device shows its own participant write before the server's
// answer, which must not send the climber to scoring and back); the right one then joins.
TEST_F(CompLiveOverNetworkTest, AWrongPasswordAtTheGateIsRefusedThereAndTheRightOneJoins) {
  auto olgaClient = signedIn(QStringLiteral("Olga"));
  auto adaClient = signedIn(QStringLiteral("Ada"));
  const QString olga = olgaClient->uid(), ada = adaClient->uid();
  ASSERT_FALSE(olga.isEmpty() || ada.isEmpty());
  fileCompetition(olga, olga, {olgaClient.get(), adaClient.get()});

  ProgramOn program(*adaClient);
  test::ProgramWindow window(
      "/competitions/c1/gate", 420, [this] { settleUi(); }, deviceOverrides());
  ASSERT_TRUE(waitUi([&] { return window.find<QLineEdit>("compGatePassword") != nullptr; }))
      << window.router()->location().toStdString();
  auto typeAndJoin = [&](const QString& text) {
    auto* field = window.find<QLineEdit>("compGatePassword");
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, text);
    ASSERT_TRUE(window.press("compGateJoin"));
  };
  typeAndJoin(QStringLiteral("Boulders"));
  const QString wrong = QStringLiteral("Wrong password");
  const auto errorShown = [&] {
    auto* form = window.find<core::DorvFormField>("compGatePasswordField");
    return form && form->errorLine()->isVisible() && form->errorLine()->text() == wrong;
  };
  ASSERT_TRUE(waitUi(errorShown)) << window.router()->location().toStdString()
                                  << "; the server said: " << server_.output().toStdString();
  // A while longer: the device drops its refused write, and the gate stays as it is.
  for (int i = 0; i < 10; ++i) advanceUi(200ms);
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(window.router()->location(), "/competitions/c1/gate");
  auto* field = window.find<QLineEdit>("compGatePassword");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Boulders");

  typeAndJoin(QStringLiteral("boulder"));
  EXPECT_TRUE(waitUi([&] { return window.router()->location() == "/competitions/c1/live"; }))
      << window.router()->location().toStdString();
}

// The server goes away while the climber's results are all on it: the sync chip stops saying they
// are saved and says they wait on the device; it turns back when the server returns.
TEST_F(CompLiveOverNetworkTest, TheSyncChipShowsOfflineWhileTheServerIsDownWithNothingPending) {
  auto olgaClient = signedIn(QStringLiteral("Olga"));
  auto adaClient = signedIn(QStringLiteral("Ada"));
  const QString olga = olgaClient->uid();
  ASSERT_FALSE(olga.isEmpty() || adaClient->uid().isEmpty());
  fileCompetition(olga, olga, {olgaClient.get(), adaClient.get()});
  Computer organizer(*olgaClient, "Olga", core::UserRole::organizer);
  run(organizer.repo().start(QStringLiteral("c1")));

  ProgramOn program(*adaClient);
  test::ProgramWindow window(
      "/comp/c1.Boulder", 420, [this] { settleUi(); }, deviceOverrides());
  ASSERT_TRUE(waitUi([&] {
    auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b1");
    return tile && tile->inputs().enabled;
  })) << window.router()->location().toStdString()
      << "; the server said: " << server_.output().toStdString();
  auto* top = window.find<BoulderLiveTile>("boulderLiveTile_b1")->findChild<QAbstractButton*>("compTileTop");
  ASSERT_NE(top, nullptr);
  QTest::mouseClick(top, Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(window.press("compConfirmTopYes"));

  const auto chipSays = [&](SyncChipLook look, const QString& text) {
    return [&window, look, text] {
      QWidget* chip = window.find("compLiveSyncChip");
      return chip && chip->isVisible() && chip->property("chipLook").toInt() == int(look) && chip->toolTip() == text;
    };
  };
  const auto saved = chipSays(SyncChipLook::saved, QStringLiteral("Saved"));
  const auto offline = chipSays(SyncChipLook::offline, QStringLiteral("Saved on your phone · will sync when online"));
  ASSERT_TRUE(waitUi([&] {
    advanceUi(200ms);
    return saved();
  })) << "the top was never confirmed";

  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  ASSERT_TRUE(waitUi([&] { return !adaClient->transport->isConnected(); }));
  EXPECT_TRUE(waitUi(offline)) << "the chip " << window.find("compLiveSyncChip")->toolTip().toStdString();

  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  EXPECT_TRUE(waitUi(saved)) << "the chip " << window.find("compLiveSyncChip")->toolTip().toStdString();
}

// The server is killed right after a result came in, inside the wait for its ranking step: started
// again, it ranks the result all the same.
TEST_F(CompLiveOverNetworkTest, AResultInWhenTheServerIsKilledIsRankedAfterItsRestart) {
  auto olgaClient = signedIn(QStringLiteral("Olga"));
  const QString olga = olgaClient->uid();
  ASSERT_FALSE(olga.isEmpty());
  fileCompetition(olga, olga, {olgaClient.get()});
  Computer organizer(*olgaClient, "Olga", core::UserRole::organizer);
  run(organizer.repo().start(QStringLiteral("c1")));
  auto guest = platform::async::test::capture(organizer.repo().addGuest(QStringLiteral("c1"), "Gina", olga));
  ASSERT_TRUE(waitUi([&] { return guest->done; }));
  ASSERT_TRUE(guest->value) << platform::async::describeError(guest->error).toStdString();
  const QString gina = *guest->value;

  QList<QString> ranked;
  const auto live = olgaClient->db->doc("competitions/c1/leaderboard/live")
                        .snapshots()
                        .listen([&ranked](const platform::docdb::DocumentSnapshot& doc) {
                          ranked.clear();
                          if (!doc.exists()) return;
                          for (const LeaderboardEntry& entry : Leaderboard::fromMap(doc.data(), "Climber").entries)
                            ranked << entry.uid;
                        });
  // Early in a step, so the kill comes well before the next one.
  const qint64 step = kLeaderboardStepMicros / 1000;
  ASSERT_TRUE(waitUi([&] {
    const qint64 into = QDateTime::currentMSecsSinceEpoch() % step;
    return into > 300 && into < 1500;
  }));
  Scorecard card;
  card.competitionId = QStringLiteral("c1");
  card.uid = gina;
  card.climberName = QStringLiteral("Gina");
  BoulderAttempt topped;
  topped.boulderId = QStringLiteral("b1");
  topped.tops = 1;
  topped.zoneAttempts = 1;
  topped.attemptsToTop = 1;
  topped.attemptsToZone = 1;
  run(organizer.repo().setClimberResult(card, QStringLiteral("b1"), topped, olga));
  const bool rankedBeforeTheKill = ranked.contains(gina);
  server_.kill();
  ASSERT_FALSE(rankedBeforeTheKill) << "the step came before the kill";
  ASSERT_TRUE(waitUi([&] { return !olgaClient->transport->isConnected(); }));

  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  EXPECT_TRUE(waitUi([&] { return ranked.contains(gina); }))
      << "the result was never ranked; the server said: " << server_.output().toStdString();
}

}  // namespace
}  // namespace dorv::competitions
