// The join gate on a connection that does not answer: a password candidate is waited for 12 s on
// the application's clock; then the climber is told the join did not get through, and no further
// candidate is sent (only a refusal moves on to the next one). The writes themselves go on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/widgets/form_fields.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/screens/comp_gate_screen.h"
#include "features/competitions/utils/password_hash.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/features/competitions/silent_competition_repository.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;

// A running competition the climber has not joined, over a connection on which every join waits.
class StalledJoinRepository final : public test::SilentCompetitionRepository {
 public:
  // Delivers the competition as soon as the stream is set up. Running with scoring version 2 and
  // no participant is the combination for which the gate shows its form.
  Stream<std::optional<CompetitionEntity>> watchById(const QString& id) override {
    CompetitionEntity comp;
    comp.id = id;
    comp.name = QStringLiteral("Boulder Cup");
    comp.status = CompetitionStatus::running;
    comp.scoringVersion = 2;
    return Stream<std::optional<CompetitionEntity>>::create(
        [comp](platform::async::Sink<std::optional<CompetitionEntity>> sink) {
          sink.add(comp);
          return Stream<std::optional<CompetitionEntity>>::Cleanup();
        });
  }
  // Stays false even after a write completes, so the gate is not led away to the live screen and
  // the next case can use the same form.
  Stream<bool> watchIsParticipant(const QString&, const QString&) override {
    return Stream<bool>::create([](platform::async::Sink<bool> sink) {
      sink.add(false);
      return Stream<bool>::Cleanup();
    });
  }
  // The proof is recorded before the answer is chosen, so refused candidates appear in the list
  // too. Any other proof gets a completer that stays open until the test completes it.
  Task<void> join(const QString&, const QString&, const QString&, const QString& proof) override {
    proofs.append(proof);
    if (refused.contains(proof)) return refuse();
    writes.append(platform::async::Completer<void>());
    return waitFor(writes.back());
  }

  QStringList refused;  // proofs the backend answers at once with a refusal
  QStringList proofs;
  QList<platform::async::Completer<void>> writes;
  int finishedWrites = 0;

 private:
  // The co_return is never reached, but it makes this a coroutine. Without it the exception would
  // leave join() directly at the call instead of travelling through the returned task.
  static Task<void> refuse() {
    throw CompetitionJoinDenied();
    co_return;
  }
  // The completer is taken by value so that the suspended coroutine keeps its own copy. A
  // reference into writes could dangle when the list grows or is cleared.
  Task<void> waitFor(platform::async::Completer<void> write) {
    co_await write.future();
    ++finishedWrites;
  }
};

class CompGateTimeoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auth::AppUser user;
    user.uid = QStringLiteral("u1");
    user.displayName = QStringLiteral("Ada");
    const std::optional<auth::AppUser> signedIn = user;
    // The container swaps in the stalled repository and gives both auth providers the same
    // signed-in climber, so the gate runs without a backend or a login.
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            competitionRepositoryProvider.overrideWithValue(std::shared_ptr<CompetitionRepository>(repo_)),
            auth::authStateProvider.overrideWithValue(signedIn),
            auth::currentUserProvider.overrideWithValue(signedIn)}));
    scope_->resize(420, 760);
    gate_ = new CompGateScreen(QStringLiteral("c1"), std::nullopt, false);
    scope_->setChild(gate_);
    scope_->show();
    settle();
  }
  void TearDown() override {
    // The widgets go first, and settling then runs their deferred deletes while the scheduler and
    // the repository are still alive.
    scope_.reset();
    settle();
  }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  // Moving the clock fires the timers that are due; settling afterwards lets the resumed
  // coroutines and the widgets catch up before anything is checked.
  void advance(std::chrono::milliseconds span) {
    fake_.advance(span);
    settle();
  }
  QString errorText() {
    auto* field = gate_->findChild<core::DorvFormField*>(QStringLiteral("compGatePasswordField"));
    return field && field->errorLine()->isVisible() ? field->errorLine()->text() : QString();
  }

  const dorv::test::ScopedLanguage english_{"en"};
  // Declared before useFake_, which refers to it: members are destroyed in reverse order, so the
  // scheduler outlives its use as the default.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::shared_ptr<StalledJoinRepository> repo_ = std::make_shared<StalledJoinRepository>();
  std::unique_ptr<platform::state::ProviderScope> scope_;
  CompGateScreen* gate_ = nullptr;
};

TEST_F(CompGateTimeoutTest, NoAnswerWithinTwelveSecondsEndsTheJoinWithTheOfflineText) {
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  const struct {
    const char* name;
    QStringList refused;
    QStringList sent;  // the proofs that reach the repository
  } cases[] = {
      {"the first candidate stalls", {}, {hashPassword("BOULDER")}},
      {"the first is refused, the second stalls",
       {hashPassword("BOULDER")},
       {hashPassword("BOULDER"), hashPassword("boulder")}},
  };
  // Both cases run on the same gate, so the second also shows that the form can be used again
  // after a join that timed out.
  for (const auto& c : cases) {
    repo_->refused = c.refused;
    repo_->proofs.clear();
    repo_->writes.clear();
    repo_->finishedWrites = 0;
    ASSERT_EQ(gate_->state(), "form") << c.name;
    auto* field = gate_->findChild<core::DorvTextField*>(QStringLiteral("compGatePassword"));
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, "BOULDER");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(repo_->proofs, c.sent) << c.name;
    EXPECT_TRUE(gate_->isBusy()) << c.name;

    // Together with the next step this pins the limit to the millisecond: still busy at 11,999 ms,
    // ended at 12,000 ms. A refusal takes no time on the fake clock, so the same span fits both
    // cases.
    advance(CompGateScreen::kJoinWait - 1ms);
    EXPECT_TRUE(gate_->isBusy()) << c.name << ": the candidate still has its time";
    EXPECT_EQ(errorText(), "") << c.name;
    advance(1ms);
    EXPECT_FALSE(gate_->isBusy()) << c.name;
    EXPECT_EQ(errorText(), en->compJoinOffline()) << c.name;
    EXPECT_TRUE(field->isEnabled()) << c.name;
    EXPECT_EQ(field->text(), "BOULDER") << c.name;
    // In the first case "boulder" has not been tried yet. A timeout wrongly treated as a refusal
    // would send it, and it would show up here as an extra proof.
    advance(CompGateScreen::kJoinWait);
    EXPECT_EQ(repo_->proofs, c.sent) << c.name << ": nothing more is sent";

    // The write was never called off: the connection can still deliver it.
    ASSERT_EQ(repo_->writes.size(), 1) << c.name;
    // Refused proofs get no completer, so there is one write in either case. Completing it after
    // the timeout must still resume the waiting coroutine, which finishedWrites counts.
    repo_->writes.front().complete();
    settle();
    EXPECT_EQ(repo_->finishedWrites, 1) << c.name;
  }
}

}  // namespace
}  // namespace dorv::competitions
