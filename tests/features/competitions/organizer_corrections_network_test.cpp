// An organizer and a climber on two computers sharing a `dorv-backend` process: the climber tops a
// boulder on their scorecard, the organizer's ranking tab ranks it, the organizer gives the
// climber a flash on the second boulder from the results sheet and locks the scorecard, and the
// climber's own scorecard stream shows both.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "core/auth/user_role.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "tests/features/competitions/competition_network_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::test::processEventsUntil;
using platform::docdb::Write;

// Plays one correction from end to end between two client stacks. Desk gives each signed-in user a
// provider scope of their own, so what one user does reaches the other through the server. The
// test builds and starts a competition through the organizer's repository, saves a top through the
// climber's, then corrects and locks by mouse clicks in the organizer's tab and sheet. Effects
// arrive asynchronously, so they are polled for up to 30 seconds while events are processed.
struct Desk {
  Desk(::dorv::test::GymClient& client, const QString& name, core::UserRole role) : uid(client.uid()) {
    scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(test::sessionOverrides(client, name, role)));
    scope->resize(800, 800);
    scope->show();
  }
  CompetitionRepository& repo() { return *scope->container().read(competitionRepositoryProvider); }
  template <typename W = QWidget>
  W* find(const QString& name) {
    // Hidden widgets of the same name are skipped. Null means that none is visible at the moment,
    // which lets callers poll until one appears.
    for (W* w : scope->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QString uid;
  std::unique_ptr<platform::state::ProviderScope> scope;
};

class OrganizerCorrectionsOverNetworkTest : public test::CompetitionNetworkTest {};

TEST_F(OrganizerCorrectionsOverNetworkTest, AClimbersResultIsCorrectedAndLockedFromTheOrganizersRankingTab) {
  auto olga = signedIn(QStringLiteral("Olga"));
  auto cyril = signedIn(QStringLiteral("Cyril"));
  // The organizer role is set in two places: in the database under Olga's uid here, and in her
  // local session through Desk below.
  ASSERT_TRUE(
      writeWhileStopped({olga.get(), cyril.get()}, {Write::set("roles/" + olga->uid(), {{"role", "organizer"}})}));
  // Locals are destroyed in reverse order, so both desks go away before the clients they were
  // built on.
  Desk organizer(*olga, "Olga", core::UserRole::organizer);
  Desk climber(*cyril, "Cyril", core::UserRole::climber);

  // A published, running competition with two boulders.
  const auto created = run(organizer.repo().createDraft(organizer.uid, "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  run(organizer.repo().setPlainPassword(compId, QStringLiteral("crux")));
  QStringList boulderIds;
  for (int i = 0; i < 2; ++i) {
    CompetitionBoulder boulder;
    boulder.competitionId = compId;
    boulder.name = QStringLiteral("Boulder %1").arg(i + 1);
    boulder.order = i;
    boulder.creatorId = organizer.uid;
    boulder.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const auto saved = run(organizer.repo().saveBoulder(boulder, {}, {}));
    ASSERT_TRUE(saved->value);
    // The id comes from the saved boulder, as none was set above. The list keeps the loop's order:
    // at(0) is "Boulder 1" with order 0, at(1) is "Boulder 2" with order 1.
    boulderIds << saved->value->id;
  }
  // The draft field is removed here, not set to false, and the competition is started only after
  // that.
  run(organizer.repo().patch(compId, {{"name", "Night Cup"},
                                      {"location", "Brno"},
                                      {"isHiddenFromWalls", false},
                                      {"draft", platform::docdb::Value::deleteField()}}));
  run(organizer.repo().start(compId));

  // The climber joins and tops the first boulder.
  run(climber.repo().join(climber.uid, compId, "Cyril", hashPassword("crux")));
  Scorecard card;
  card.competitionId = compId;
  card.uid = climber.uid;
  card.climberName = QStringLiteral("Cyril");
  BoulderAttempt top;
  top.competitionId = compId;
  top.boulderId = boulderIds.at(0);
  top.climberUid = climber.uid;
  top.climberName = card.climberName;
  // One top on the first attempt, with the zone reached on that attempt too, so the ranking should
  // count one top.
  top.tops = 1;
  top.zoneAttempts = 1;
  top.attemptsToTop = 1;
  top.attemptsToZone = 1;
  top.updatedAt = QDateTime::currentDateTimeUtc();
  run(climber.repo().saveScorecard(card.withResult(top), std::nullopt));

  // The organizer's tab ranks the climber.
  auto* tab = new RankingTab(compId);
  // The parent scope owns the tab and ties it to Olga's session. The scope is already visible, so
  // Qt does not show the new child until show() is called.
  tab->setParent(organizer.scope.get());
  tab->resize(800, 800);
  tab->show();
  ASSERT_TRUE(processEventsUntil([&] { return tab->rows().size() == 1 && tab->rows().first().tops == 1; }, 30000))
      << "the climber's top never reached the organizer's tab";

  // The sheet gives a flash on the second boulder, then locks the scorecard.
  std::optional<ScorecardSnapshot> seen;
  auto watching =
      climber.repo().watchScorecard(compId, climber.uid).listen([&](const ScorecardSnapshot& s) { seen = s; });
  QWidget* row = organizer.find("rankingRow_" + climber.uid);
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  QWidget* second = nullptr;
  // The assignment inside the condition keeps the row found by the successful poll, so the click
  // below has a pointer that is not null.
  ASSERT_TRUE(
      processEventsUntil([&] { return (second = organizer.find("boulderResultRow_" + boulderIds.at(1))); }, 30000));
  QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("boulderResultTop")), Qt::LeftButton);
  // Results are looked up by boulder id. No snapshot yet, a snapshot without a scorecard and a
  // missing result all count as not yet flashed.
  const auto flashed = [&] {
    if (!seen || !seen->scorecard) return false;
    const auto found = seen->scorecard->results.constFind(boulderIds.at(1));
    return found != seen->scorecard->results.constEnd() && found->tops == 1 && found->attemptsToTop == 1;
  };
  EXPECT_TRUE(processEventsUntil(flashed, 30000)) << "the climber never saw the correction";
  // Two tops are the climber's own on the first boulder plus the organizer's on the second. The
  // empty check guards first().
  EXPECT_TRUE(processEventsUntil([&] { return !tab->rows().isEmpty() && tab->rows().first().tops == 2; }, 30000));
  platform::ui::Switch* lock = nullptr;
  ASSERT_TRUE(
      processEventsUntil([&] { return (lock = organizer.find<platform::ui::Switch>("climberResultsLock")); }, 30000));
  QTest::mouseClick(lock, Qt::LeftButton);
  // The lock is checked on both sides: as finished on the climber's scorecard, then as the
  // climber's uid in the tab's locked list.
  EXPECT_TRUE(processEventsUntil([&] { return seen && seen->scorecard && seen->scorecard->finished; }, 30000))
      << "the lock never reached the climber";
  EXPECT_TRUE(processEventsUntil([&] { return tab->lockedUids().contains(climber.uid); }, 30000));
}

}  // namespace
}  // namespace dorv::competitions
