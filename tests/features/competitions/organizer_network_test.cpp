// An organizer and a climber on two computers sharing a `dorv-backend` process: the organizer's
// visibility bar publishes a complete draft, which then shows in the climber's active list, and
// the climber joins with the password read from the organizer's invite code (a password with a
// blank).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/dorv_link.h"
#include "core/widgets/qr_view.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/organizer/comp_host_tools.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/qr_code.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "tests/features/competitions/competition_network_fixture.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Write;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;

// One user's program: a view tree under the provider scope of their session over their own
// client stack.
struct Computer {
  // The scope is shown at once, because a widget placed in it later is visible only if its parent
  // is.
  Computer(::dorv::test::GymClient& client, const QString& name, core::UserRole role) : uid(client.uid()) {
    scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<ProviderContainer>(test::sessionOverrides(client, name, role)));
    scope->resize(420, 700);
    scope->show();
  }
  ProviderContainer& container() { return *platform::state::ProviderScope::containerOf(scope.get()); }
  CompetitionRepository& repo() { return *container().read(competitionRepositoryProvider); }
  // Places the widget in this user's scope, which then owns it, and returns it for further use. Qt
  // hides a widget when its parent changes, so show() has to come after setParent().
  template <typename W>
  W* show(W* widget) {
    widget->setParent(scope.get());
    widget->resize(420, widget->sizeHint().height() + 200);
    widget->show();
    return widget;
  }

  QString uid;
  std::unique_ptr<platform::state::ProviderScope> scope;
};

class OrganizerOverNetworkTest : public test::CompetitionNetworkTest {};

TEST_F(OrganizerOverNetworkTest, APublishedDraftReachesTheClimberWhoJoinsThroughTheInviteCode) {
  auto olga = signedIn(QStringLiteral("Olga"));
  auto cyril = signedIn(QStringLiteral("Cyril"));
  ASSERT_TRUE(
      writeWhileStopped({olga.get(), cyril.get()}, {Write::set("roles/" + olga->uid(), {{"role", "organizer"}})}));

  // Both computers are built on the clients above and, as later locals, are destroyed before them.
  Computer organizer(*olga, "Olga", core::UserRole::organizer);
  Computer climber(*cyril, "Cyril", core::UserRole::climber);

  // A complete draft: name, place, cover, a password with a blank and its one planned boulder.
  const auto created = run(organizer.repo().createDraft(organizer.uid, "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  // The blank is the point of this value: it has to survive the invite address, the QR code and
  // the decoding below unchanged.
  const QString password = QStringLiteral("top out");
  run(organizer.repo().setPlainPassword(compId, password));
  // The patch leaves the draft and visibility fields alone, since publishing is the switch's task.
  // One planned boulder matches the single boulder saved below.
  run(organizer.repo().patch(compId, {{"name", "Night Cup"},
                                      {"location", "Brno"},
                                      {"photoUrl", "https://example.org/cover.jpg"},
                                      {"plannedBoulders", 1}}));
  CompetitionBoulder boulder;
  boulder.competitionId = compId;
  boulder.name = QStringLiteral("Slab");
  boulder.creatorId = organizer.uid;
  boulder.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  run(organizer.repo().saveBoulder(boulder, {}, {}));

  // Only the id and the two flags are filled in. Name, place, cover and boulder are not handed to
  // the bar, so the draft can count as complete only from the stored data.
  CompetitionEntity draft;
  draft.id = compId;
  draft.draft = true;
  draft.isHiddenFromWalls = true;
  auto* bar = organizer.show(new CompVisibilityBar(draft));
  auto* sw = bar->findChild<platform::ui::Switch*>("compVisibilitySwitch");
  // A disabled widget ignores mouse clicks, so clicking before the switch is enabled would publish
  // nothing.
  ASSERT_TRUE(processEventsUntil([&] { return sw->isEnabled(); }, 30000)) << "the draft never counted as complete";
  QTest::mouseClick(sw, Qt::LeftButton);
  // Both conditions are needed: the write has ended and the bar still shows the competition as
  // visible, so a state shown only during the write does not pass.
  ASSERT_TRUE(processEventsUntil([&] { return !bar->isWriting() && bar->shownVisible(); }, 30000));

  // The callback does nothing; the listener is there to hold a subscription while the lambda below
  // reads the provider's current value.
  auto active = climber.container().listen(activeCompetitionProvider, [](const auto*, const auto&) {});
  // False while the provider has no value and while the list lacks this id. Once the competition
  // is found, its draft and hidden flags decide.
  const auto listed = [&] {
    const auto value = climber.container().read(activeCompetitionProvider);
    if (!value.valueOrNull()) return false;
    for (const CompetitionEntity& comp : *value.valueOrNull())
      if (comp.id == compId) return !comp.draft && !comp.isHiddenFromWalls;
    return false;
  };
  EXPECT_TRUE(processEventsUntil(listed, 30000)) << "the published competition is not in the climber's list";

  // The organizer's invite code, as the climber's scanner reads it.
  CompetitionEntity comp;
  comp.id = compId;
  comp.name = QStringLiteral("Night Cup");
  auto* card = organizer.show(new CompInviteCard(comp));
  // The QR code is read only after the join address is filled, so the picture cannot be taken from
  // a card without one.
  ASSERT_TRUE(processEventsUntil([&] { return !card->joinAddress().isEmpty(); }, 30000));
  auto* qr = card->findChild<core::QrView*>("compInviteQr");
  ASSERT_NE(qr, nullptr);
  // The rendered picture itself is decoded, not the card's address text, so the drawing of the
  // code is tested too.
  const QStringList codes = platform::device::decodeQr(qr->render(2));
  ASSERT_EQ(codes.size(), 1);
  const std::optional<QString> path = core::DorvLink::parse(codes.first());
  ASSERT_TRUE(path);
  ASSERT_TRUE(path->startsWith("/comp/"));
  // The prefix "/comp/" asserted above is six characters long, so mid(6) leaves the token. Percent
  // decoding turns a blank written as %20 back into a blank before the token is split into
  // competition id and password.
  const auto token = core::DorvLink::parseCompetitionToken(QUrl::fromPercentEncoding(path->mid(6).toUtf8()));
  ASSERT_TRUE(token);
  EXPECT_EQ(token->first, compId);
  EXPECT_EQ(token->second, password);
  // Joins with the password taken from the code, not with the constant above, so the hash depends
  // on what the scanner read.
  run(climber.repo().join(climber.uid, compId, "Cyril", hashPassword(token->second)));
  // Declared before the subscription, so it outlives the listener that sets it. The climber's
  // participant stream is what confirms the join.
  bool participant = false;
  auto sub = climber.repo().watchIsParticipant(compId, climber.uid).listen([&](bool p) { participant = p; });
  EXPECT_TRUE(processEventsUntil([&] { return participant; }, 30000));
}

}  // namespace
}  // namespace dorv::competitions
