// An organizer corrects a climber's results while the climber scores, over the program's embedded
// backend and registered rules: the organizer's ranking tab in a session of their own, the
// climber's live scoring screen in the test's window. The climber's tile adopts the correction,
// the backend's live ranking and the organizer's tab agree, a lock stops the climber's tiles, and
// a deleted boulder leaves the live ranking, the tab and the exports.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/organizer/ranking_exports.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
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

// The organizer's program beside the climber's window.
struct OrganizerSession : test::OtherUserSession {
  OrganizerSession(test::TestBackend& backend, const platform::backend::accounts::SignInResult& signedInAs)
      : OtherUserSession(backend, signedInAs, QStringLiteral("Olga"), core::UserRole::organizer, QSize(800, 800)) {}
  CompetitionRepository& repo() { return *scope->container().read(competitionRepositoryProvider); }
};

class OrganizerCorrectionsTest : public test::TwoUsersScreenTest {
 protected:
  void seed(const QString& org) {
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
  // The backend's live ranking entry of the climber: (tops, zones), or (-1, -1) without one.
  std::pair<qint64, qint64> liveEntry(const QString& uid) {
    const auto doc = serverDocument("competitions/c1/leaderboard/live");
    if (!doc) return {-1, -1};
    const Leaderboard board = Leaderboard::fromMap(doc->data);
    const std::optional<LeaderboardEntry> entry = board.entryFor(uid);
    if (!entry) return {-1, -1};
    return {entry->tops, entry->zones};
  }
};

TEST_F(OrganizerCorrectionsTest, TheOrganizerCorrectsAResultWhileTheClimberScores) {
  OrganizerSession organizer(testBackend_, account("Olga", "olga@example.org"));
  seed(organizer.uid);
  const QString ada = signInAs("Ada", "ada@example.org");

  test::ProgramWindow window(*this, "/comp/c1.Boulder", 420);
  settleUi();
  ASSERT_EQ(window.router()->location(), "/competitions/c1/live");
  run(organizer.repo().start(QStringLiteral("c1")));
  auto* tile = window.find<BoulderLiveTile>("boulderLiveTile_b1");
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile->findChild<QAbstractButton*>(QStringLiteral("compTileTop")), Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(window.press("compConfirmTopYes"));
  advanceUi(2s);
  ASSERT_TRUE(serverDocument("competitions/c1/scorecards/" + ada).has_value());

  // The organizer's tab ranks the climber, also with the live ranking shown to climbers.
  auto* tab = new RankingTab(QStringLiteral("c1"));
  organizer.scope->setChild(tab);
  organizer.scope->show();
  advanceUi(6s);
  ASSERT_EQ(tab->rows().size(), 1);
  EXPECT_EQ(tab->rows().first().uid, ada);
  EXPECT_EQ(tab->rows().first().tops, 1);
  EXPECT_EQ(liveEntry(ada), std::make_pair(qint64(1), qint64(1)));

  // The organizer opens the climber's sheet and gives a flash on boulder 2.
  QWidget* row = organizer.find("rankingRow_" + ada);
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  settleUi();
  QWidget* second = organizer.find("boulderResultRow_b2");
  ASSERT_NE(second, nullptr);
  QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("boulderResultTop")), Qt::LeftButton);
  advanceUi(6s);
  // The climber's tile adopts it, and the live ranking and the tab agree.
  auto* tile2 = window.find<BoulderLiveTile>("boulderLiveTile_b2");
  ASSERT_NE(tile2, nullptr);
  ASSERT_TRUE(tile2->inputs().stored.has_value());
  EXPECT_EQ(tile2->inputs().stored->tops, 1);
  EXPECT_EQ(tab->rows().first().tops, 2);
  EXPECT_EQ(liveEntry(ada), std::make_pair(qint64(2), qint64(2)));

  // A lock stops the climber's tiles.
  auto* lock = organizer.find<platform::ui::Switch>("climberResultsLock");
  ASSERT_NE(lock, nullptr);
  QTest::mouseClick(lock, Qt::LeftButton);
  advanceUi(3s);
  EXPECT_TRUE(tab->lockedUids().contains(ada));
  EXPECT_FALSE(window.find<BoulderLiveTile>("boulderLiveTile_b1")->inputs().enabled);

  // A deleted boulder leaves the live ranking, the tab and the exports.
  run(organizer.repo().deleteBoulder(QStringLiteral("c1"), QStringLiteral("b2")));
  advanceUi(6s);
  EXPECT_EQ(tab->rows().first().tops, 1);
  EXPECT_EQ(liveEntry(ada), std::make_pair(qint64(1), qint64(1)));
  const QList<CompScore> rows = tab->rows();
  EXPECT_EQ(calculateBackendPoints(rows.first()).total, 1'000'000 + 10'000 - 100 - 1)
      << "the exports number the tab's rows, counted on the current boulders";
}

}  // namespace
}  // namespace dorv::competitions
