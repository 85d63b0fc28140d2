// An organizer, a climber and a spectator on one competition over the program's embedded backend
// and registered rules: the climber joins by the competition's link without a tap and waits, the
// organizer starts from a session of their own, the climber's screen turns to scoring by itself,
// the climber scores a top, and one step of the backend's ranking later the climber's ranking tab
// and the spectator's screen both rank the climber first; a freeze hides it on the climber's
// screen only. The climber then declares being done.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/screens/comp_live_screen.h"
#include "features/competitions/presentation/screens/comp_watch_screen.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/async/capture.h"
#include "tests/support/other_user_session.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::AsyncValue;

// Another user's program beside the test's window.
struct OtherSession : test::OtherUserSession {
  OtherSession(test::TestBackend& backend, const platform::backend::accounts::SignInResult& signedInAs,
               const QString& name, core::UserRole role)
      : OtherUserSession(backend, signedInAs, name, role, QSize(420, 800)) {}
  CompetitionRepository& repo() { return *scope->container().read(competitionRepositoryProvider); }
};

class CompLiveTwoUsersTest : public test::TwoUsersScreenTest {
 protected:
  // A scheduled competition of the organizer with the password "Boulder", two boulders and a
  // spectator.
  void seed(const QString& org, const QString& spectator) {
    QList<Write> writes{
        Write::set("roles/" + org, Map{{"role", "organizer"}}),
        Write::set("competitions/c1", Map{{"name", "Boulder Cup"},
                                          {"location", "Bratislava"},
                                          {"creatorId", org},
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
                               {"creatorId", org}});
    serverWrite(writes);
  }
  static QString rankOf(QWidget* within, const QString& uid) {
    QWidget* row = nullptr;
    for (QWidget* w : within->findChildren<QWidget*>(QStringLiteral("compRankRow_") + uid))
      if (w->isVisible()) row = w;
    auto* place = row ? row->findChild<QLabel*>(QStringLiteral("compRankPlace")) : nullptr;
    return place ? place->text() : QString();
  }
};

TEST_F(CompLiveTwoUsersTest, AClimberJoinsByLinkScoresAndTheRankingReachesTheSpectator) {
  OtherSession organizer(testBackend_, account("Olga", "olga@example.org"), "Olga", core::UserRole::organizer);
  OtherSession spectator(testBackend_, account("Sam", "sam@example.org"), "Sam", core::UserRole::climber);
  seed(organizer.uid, spectator.uid);
  const QString ada = signInAs("Ada", "ada@example.org");

  // The climber opens the link: joined without a tap, waiting for the start.
  test::ProgramWindow window(*this, "/comp/c1.Boulder", 420);
  settleUi();
  ASSERT_EQ(window.router()->location(), "/competitions/c1/live");
  EXPECT_TRUE(serverDocument("competitions/c1/participants/" + ada).has_value());
  auto* live = window.find<CompLiveScreen>("compLiveScreen");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->state(), "live");
  EXPECT_NE(window.find("compLiveWaiting"), nullptr);

  // The spectator follows from their own screen.
  auto* watch = new CompWatchScreen(QStringLiteral("c1"));
  spectator.scope->setChild(watch);
  spectator.scope->show();

  // The organizer starts; the climber's screen turns to scoring by itself.
  run(organizer.repo().start(QStringLiteral("c1")));
  EXPECT_EQ(window.find("compLiveWaiting"), nullptr);
  ASSERT_NE(window.find("boulderLiveTile_b1"), nullptr);
  EXPECT_TRUE(window.find<BoulderLiveTile>("boulderLiveTile_b1")->inputs().enabled);

  // A top on the first try of boulder 1.
  auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b1");
  auto* top = tile->findChild<QAbstractButton*>(QStringLiteral("compTileTop"));
  ASSERT_NE(top, nullptr);
  QTest::mouseClick(top, Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(window.press("compConfirmTopYes"));
  advanceUi(2s);
  ASSERT_TRUE(serverDocument("competitions/c1/scorecards/" + ada).has_value());

  // One step of the backend's ranking later both screens rank the climber first.
  advanceUi(5s);
  auto* tabs = window.find<platform::ui::TabBar>("compLiveTabs");
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  settleUi();
  const QString gold = QString::fromUtf8("\xF0\x9F\xA5\x87");  // the first place's medal
  EXPECT_EQ(rankOf(window.topPage(), ada), gold);
  EXPECT_EQ(rankOf(watch, ada), gold) << "the spectator sees the same ranking";

  // The organizer freezes the last 10 minutes of a 10-minute round: the climber's ranking is
  // hidden, while the spectator still follows it.
  run(organizer.repo().patch(QStringLiteral("c1"), {{"durationMinutes", 10}, {"leaderboardFreezeMinutes", 10}}));
  advanceUi(6s);
  auto* ranking = window.find<CompLeaderboardView>("compLiveRanking");
  ASSERT_NE(ranking, nullptr);
  EXPECT_EQ(ranking->shown(), CompLeaderboardView::Shown::frozen);
  EXPECT_EQ(rankOf(window.topPage(), ada), "");
  EXPECT_EQ(rankOf(watch, ada), gold) << "the spectator's ranking is not frozen";

  // The climber is done: locked on the device and on the server.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  settleUi();
  ASSERT_TRUE(window.press("compLiveFinish"));
  advanceUi(3s);
  ASSERT_TRUE(window.press("compFinishConfirm"));
  advanceUi(2s);
  EXPECT_NE(window.find("compLiveLocked"), nullptr);
  EXPECT_FALSE(window.find<BoulderLiveTile>("boulderLiveTile_b1")->inputs().enabled);
  EXPECT_TRUE(serverDocument("competitions/c1/scorecards/" + ada)->data.value("finished").toBool());
}

}  // namespace
}  // namespace dorv::competitions
