// Two organizers of one competition on two computers sharing a `dorv-backend` process: A's wizard
// makes the draft while co-organizer B's wizard writes its place, and both edits arrive; A
// finishes; B starts it from the run card after the 3 s confirmation, pauses and resumes it; an
// organizer outside the team is refused with the friendly text; A stops it, reopens it after the
// planned end (overtime on) and duplicates it. The clients' timers and the dialogs' countdowns run
// on the test's fake clock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

#include "core/auth/user_role.h"
#include "core/utils/server_clock.h"
#include "core/widgets/error_views.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_run_card.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_controller.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "core/localization/app_localizations_x.h"
#include "platform/ui/note_host.h"
#include "tests/features/competitions/competition_network_fixture.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::test::processEventsUntil;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// One organizer's program: a view tree under their session's provider scope.
struct Desk {
  Desk(::dorv::test::GymClient& client, const QString& name) : uid(client.uid()) {
    scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<ProviderContainer>(test::sessionOverrides(client, name, core::UserRole::organizer)));
    scope->resize(420, 800);
    scope->show();
  }
  ProviderContainer& container() { return *platform::state::ProviderScope::containerOf(scope.get()); }
  std::shared_ptr<CompetitionRepository> repo() { return container().read(competitionRepositoryProvider); }
  // The wizard's controller over this desk's session and the test's clock.
  std::shared_ptr<CreateCompWizardController> wizard(platform::async::Scheduler& clock, const QString& name,
                                                     std::optional<QString> draftId) {
    CreateCompWizardController::Deps deps;
    deps.repo = repo();
    deps.currentUser = [this, name]() -> std::optional<CreateCompWizardController::User> {
      return CreateCompWizardController::User{uid, name};
    };
    deps.readWall = [](const QString&) -> platform::async::Task<std::optional<CreateCompWizardController::Wall>> {
      co_return std::nullopt;
    };
    deps.scheduler = &clock;
    auto controller = CreateCompWizardController::create(std::move(deps), std::move(draftId));
    return controller;
  }
  // Hands every value of the competition to the wizard, as its page does.
  void follow(const std::shared_ptr<CreateCompWizardController>& wizard, const QString& compId) {
    std::weak_ptr<CreateCompWizardController> weak = wizard;
    subs.push_back(repo()->watchById(compId).listen([weak](const std::optional<CompetitionEntity>& comp) {
      if (const auto w = weak.lock(); w && comp) w->applyRemote(*comp);
    }));
  }
  template <typename W>
  W* show(W* widget) {
    widget->setParent(scope.get());
    widget->resize(420, 600);
    widget->show();
    return widget;
  }
  QPushButton* button(const QString& name) const {
    for (QPushButton* b : scope->window()->findChildren<QPushButton*>(name))
      if (b->isVisible()) return b;
    return nullptr;
  }

  QString uid;
  std::unique_ptr<platform::state::ProviderScope> scope;
  std::vector<platform::async::Subscription> subs;
};

class OrganizerConsoleNetworkTest : public test::CompetitionNetworkTest {
 protected:
  OrganizerConsoleNetworkTest() { core::ServerClock::reset(); }
  ~OrganizerConsoleNetworkTest() override { core::ServerClock::reset(); }

  // Moves the clock on in small steps until `done`, or 30 s of real time have passed.
  bool until(const std::function<bool()>& done) {
    return processEventsUntil(
        [&] {
          retryClock_.advance(50ms);
          return done();
        },
        30000);
  }
  // The same without moving the clock: a refusal or a copy must not wait for a time limit.
  bool untilAnswered(const std::function<bool()>& done) { return processEventsUntil(done, 30000); }
  std::optional<CompetitionEntity> read(Desk& desk, const QString& id) {
    auto out = run(desk.repo()->getById(id));
    return out->value ? *out->value : std::nullopt;
  }
  // Presses the run card's button and, for a timed question, its confirm once the countdown ran.
  void runButton(Desk& desk, CompRunCard* card, const QString& key, bool timed) {
    ASSERT_TRUE(until([&] { return card->shownKeys().contains(key); })) << key.toStdString();
    QPushButton* button = desk.button("compRun_" + key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!timed) return;
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(until([&] { return (confirm = desk.button("timedConfirm")) != nullptr; }));
    EXPECT_FALSE(confirm->isEnabled());
    ASSERT_TRUE(until([&] { return confirm->isEnabled(); }));
    QTest::mouseClick(confirm, Qt::LeftButton);
  }

  platform::async::ScopedDefaultScheduler useClock_{retryClock_};
};

TEST_F(OrganizerConsoleNetworkTest, TwoOrganizersCreateRunReopenAndDuplicateOverTheGymsServer) {
  auto anna = signedIn(QStringLiteral("Anna"));
  auto bea = signedIn(QStringLiteral("Bea"));
  auto otto = signedIn(QStringLiteral("Otto"));
  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return !anna->transport->isConnected(); }));
  ::dorv::test::writeAsBackend(folder(), {Write::set("roles/" + anna->uid(), {{"role", "organizer"}}),
                                          Write::set("roles/" + bea->uid(), {{"role", "organizer"}}),
                                          Write::set("roles/" + otto->uid(), {{"role", "organizer"}})});
  ASSERT_TRUE(server_.start(folder(), server_.port())) << server_.output().toStdString();
  ASSERT_TRUE(until([&] {
    return anna->transport->isConnected() && bea->transport->isConnected() && otto->transport->isConnected();
  }));

  Desk a(*anna, "Anna");
  Desk b(*bea, "Bea");
  Desk c(*otto, "Otto");

  // A's wizard: the first pause in typing makes the draft; B joins the team.
  auto annasWizard = a.wizard(retryClock_, "Anna", std::nullopt);
  annasWizard->editName("Spring Open");
  ASSERT_TRUE(until([&] { return annasWizard->compId().has_value() && !annasWizard->autosavePending(); }));
  const QString id = *annasWizard->compId();
  a.follow(annasWizard, id);
  auto added = finish(annasWizard->setCoAuthors({b.uid}, {"Bea"}));
  ASSERT_TRUE(added->value && !*added->value);

  // B's wizard on the draft writes the place while A writes the password.
  auto beasWizard = b.wizard(retryClock_, "Bea", id);
  ASSERT_TRUE(until([&] { return !beasWizard->loading(); }));
  b.follow(beasWizard, id);
  EXPECT_EQ(beasWizard->name(), "Spring Open");
  beasWizard->editLocation("Brno");
  annasWizard->editPassword("crimp");
  annasWizard->editPlanned("1");
  annasWizard->setUseTimer(true);
  annasWizard->editDuration("1");
  ASSERT_TRUE(until([&] {
    const auto comp = read(a, id);
    return comp && comp->location == "Brno" && comp->durationMinutes == 1;
  }));
  EXPECT_EQ(read(a, id)->name, "Spring Open") << "B's save did not touch A's name";
  ASSERT_TRUE(until([&] { return annasWizard->location() == "Brno"; })) << "A's wizard takes B's place";
  EXPECT_EQ(annasWizard->saveState(), CreateCompWizardController::SaveState::saved);

  // What is still missing comes from elsewhere; A finishes.
  run(a.repo()->patch(id, {{"photoUrl", "https://example.org/cover.jpg"}}));
  CompetitionBoulder boulder;
  boulder.competitionId = id;
  boulder.name = QStringLiteral("Slab");
  boulder.creatorId = a.uid;
  boulder.createdAt = QDateTime::currentDateTimeUtc();
  run(a.repo()->saveBoulder(boulder, {}, {}));
  ASSERT_TRUE(until([&] { return annasWizard->missing(1).isEmpty(); }));
  auto finished = finish(annasWizard->finish());
  ASSERT_TRUE(finished->value);
  EXPECT_EQ(finished->value->kind, CreateCompWizardController::FinishOutcome::Kind::finished);
  ASSERT_TRUE(until([&] { return !read(a, id)->draft; }));

  // B runs it from the run card: start after the countdown, pause, resume.
  const CompetitionEntity comp = *read(b, id);
  auto* beasCard = b.show(new CompRunCard(comp));
  runButton(b, beasCard, "start", true);
  ASSERT_TRUE(until([&] { return read(b, id)->status == CompetitionStatus::running; }));
  runButton(b, beasCard, "pause", false);
  ASSERT_TRUE(until([&] { return read(b, id)->pausedAt.has_value(); }));

  // The organizer outside the team: the backend refuses, the card says so in friendly words.
  auto* ottosCard = c.show(new CompRunCard(*read(c, id)));
  runButton(c, ottosCard, "resume", false);
  const QString refused = core::friendlyErrorMessage(
      core::l10nOf(ottosCard),
      std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, {})));
  EXPECT_TRUE(untilAnswered([&] { return platform::ui::NoteHost::of(c.scope.get())->currentText() == refused; }))
      << platform::ui::NoteHost::of(c.scope.get())->currentText().toStdString();
  EXPECT_TRUE(read(b, id)->pausedAt.has_value());

  runButton(b, beasCard, "resume", false);
  ASSERT_TRUE(until([&] { return !read(b, id)->pausedAt.has_value(); }));

  // A stops it and reopens it once the minute has passed.
  auto* annasCard = a.show(new CompRunCard(*read(a, id)));
  runButton(a, annasCard, "stop", true);
  ASSERT_TRUE(until([&] { return read(a, id)->status == CompetitionStatus::finished; }));
  retryClock_.advance(70s);
  runButton(a, annasCard, "reopen", false);
  QPushButton* yes = nullptr;
  ASSERT_TRUE(until([&] { return (yes = a.button("confirmYes")) != nullptr; }));
  QTest::mouseClick(yes, Qt::LeftButton);
  ASSERT_TRUE(until([&] { return read(a, id)->status == CompetitionStatus::running; }));
  EXPECT_TRUE(read(a, id)->overtime);

  // A duplicates it.
  runButton(a, annasCard, "duplicate", false);
  QPushButton* copy = nullptr;
  ASSERT_TRUE(until([&] { return (copy = a.button("compDuplicateCopy")) != nullptr; }));
  QTest::mouseClick(copy, Qt::LeftButton);
  ASSERT_TRUE(untilAnswered([&] {
    return platform::ui::NoteHost::of(a.scope.get())->currentText() == core::l10nOf(annasCard).compDuplicated();
  })) << platform::ui::NoteHost::of(a.scope.get())->currentText().toStdString();
  bool copied = false;
  auto mine = a.repo()->watchAll().listen([&](const QList<CompetitionEntity>& all) {
    for (const CompetitionEntity& each : all)
      if (each.id != id && each.name == "Spring Open v2") copied = true;
  });
  EXPECT_TRUE(until([&] { return copied; }));
}

}  // namespace
}  // namespace dorv::competitions
