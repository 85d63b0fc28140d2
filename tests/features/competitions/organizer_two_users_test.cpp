// Two organizers of one competition over the program's embedded backend and registered rules: A
// creates it in the wizard while co-organizer B edits its place in a wizard of their own, and
// neither loses the other's edit; A finishes; B starts it after the 3 s confirmation, pauses and
// resumes it; an organizer outside the team is refused with the friendly text; A stops it,
// reopens it after the planned end (overtime on) and duplicates it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/server_clock.h"
#include "core/widgets/error_views.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_screen.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/docdb/error.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/other_user_session.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Write;
using platform::state::AsyncValue;

// Another organizer's program beside the test's window.
struct OrganizerSession : test::OtherUserSession {
  OrganizerSession(test::TestBackend& backend, const platform::backend::accounts::SignInResult& signedInAs,
                   const QString& name)
      : OtherUserSession(backend, signedInAs, name, core::UserRole::organizer, QSize(420, 860)) {}
};

class OrganizerTwoUsersTest : public test::TwoUsersScreenTest {
 protected:
  std::optional<Map> doc(const QString& path) {
    const auto found = serverDocument(path);
    return found ? std::optional<Map>(found->data) : std::nullopt;
  }
  static void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  // The task's outcome once the program has settled around it.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> awaitSettled(platform::async::Task<T>&& task) {
    auto out = platform::async::test::capture(std::move(task));
    for (int i = 0; i < 50 && !out->done; ++i) advanceUi(100ms);
    EXPECT_TRUE(out->done);
    return out;
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // The confirm button of the timed question in `root`'s window, once its 3 s have run out.
  void confirmAfterCountdown(QWidget* root) {
    QPushButton* confirm = nullptr;
    for (QPushButton* b : root->window()->findChildren<QPushButton*>("timedConfirm"))
      if (b->isVisible()) confirm = b;
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isEnabled());
    advanceUi(3s);
    ASSERT_TRUE(confirm->isEnabled());
    click(confirm);
    settleUi();
  }

  std::shared_ptr<const l10n::AppLocalizations> en_ = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
};

TEST_F(OrganizerTwoUsersTest, TwoOrganizersCreateRunReopenAndDuplicateOneCompetition) {
  OrganizerSession bea(testBackend_, account("Bea", "bea@example.org"), "Bea");
  OrganizerSession otto(testBackend_, account("Otto", "otto@example.org"), "Otto");
  const QString anna = signInAs("Anna", "anna@example.org");
  serverWrite({Write::set("roles/" + anna, Map{{"role", "organizer"}}),
               Write::set("roles/" + bea.uid, Map{{"role", "organizer"}}),
               Write::set("roles/" + otto.uid, Map{{"role", "organizer"}})});

  // A starts a competition: the first pause in typing makes the draft.
  test::ProgramWindow window(*this, "/comp-panel/create", 420);
  settleUi();
  auto* annasWizard = window.find<CreateCompWizardScreen>("createCompWizardScreen");
  ASSERT_NE(annasWizard, nullptr);
  type(window.find<QLineEdit>("compNameField"), "Spring Open");
  advanceUi(700ms);
  ASSERT_TRUE(annasWizard->controller()->compId());
  const QString id = *annasWizard->controller()->compId();
  // B joins the team (what the co-organizers' add chip hands over).
  const auto added = awaitSettled(annasWizard->controller()->setCoAuthors({bea.uid}, {"Bea"}));
  ASSERT_TRUE(added->value && !*added->value);
  settleUi();

  // B opens the draft in a wizard of their own and types the place while A types the password.
  auto* beasWizard = bea.open(new CreateCompWizardScreen(id));
  settleUi();
  ASSERT_FALSE(beasWizard->controller()->loading());
  EXPECT_EQ(bea.find<QLineEdit>("compNameField")->text(), "Spring Open");
  type(bea.find<QLineEdit>("compLocationField"), "Brno");
  type(window.find<QLineEdit>("compPasswordField"), "crimp");
  advanceUi(700ms);
  settleUi();
  const Map stored = *doc("competitions/" + id);
  EXPECT_EQ(stored.value("name").toString(), "Spring Open");
  EXPECT_EQ(stored.value("location").toString(), "Brno") << "B's place is kept";
  EXPECT_EQ(doc("competitions/" + id + "/private/secret")->value("climberPassword").toString(), "crimp");
  EXPECT_EQ(window.find<QLineEdit>("compLocationField")->text(), "Brno") << "A's wizard took B's place";
  EXPECT_EQ(bea.find<QLineEdit>("compNameField")->text(), "Spring Open");

  // A's steps: one planned boulder, a one-minute limit; a cover and the boulder come from elsewhere.
  click(window.find("compWizardPrimary"));
  settleUi();
  type(window.find<QLineEdit>("compPlannedField"), "1");
  click(window.find("compWizardPrimary"));
  settleUi();
  click(window.find("compTimerSwitch"));
  settleUi();
  type(window.find<QLineEdit>("compMinutesField"), "1");
  advanceUi(700ms);
  serverWrite({Write::update("competitions/" + id, Map{{"photoUrl", "https://example.org/cover.jpg"}}),
               Write::set("competitions/" + id + "/boulders/b1",
                          Map{{"name", "Slab"}, {"order", 0}, {"competitionId", id}, {"creatorId", anna}})});
  settleUi();
  auto* finish = window.find<QPushButton>("compWizardPrimary");
  ASSERT_NE(finish, nullptr);
  ASSERT_TRUE(finish->isEnabled()) << annasWizard->footerMessage().toStdString();
  click(finish);
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/" + id);
  EXPECT_FALSE(doc("competitions/" + id)->contains("draft"));
  EXPECT_EQ(doc("competitions/" + id)->value("durationMinutes").toInt(), 1);

  // B starts it after the countdown, pauses and resumes.
  auto* beasConsole = bea.open(new CompOrganizerDetailScreen(id));
  settleUi();
  beasConsole->selectTab(3);
  settleUi();
  click(bea.find("compRun_start"));
  settleUi();
  confirmAfterCountdown(bea.scope.get());
  EXPECT_EQ(doc("competitions/" + id)->value("status").toString(), "running");
  click(bea.find("compRun_pause"));
  settleUi();
  EXPECT_TRUE(doc("competitions/" + id)->contains("pausedAt"));

  // An organizer outside the team is refused with the friendly text; nothing changes.
  auto* ottosConsole = otto.open(new CompOrganizerDetailScreen(id));
  settleUi();
  ottosConsole->selectTab(3);
  settleUi();
  click(otto.find("compRun_resume"));
  settleUi();
  EXPECT_EQ(otto.note(),
            core::friendlyErrorMessage(*en_, std::make_exception_ptr(platform::docdb::DocdbError(
                                                 platform::docdb::ErrorCode::PermissionDenied, QString()))));
  EXPECT_TRUE(doc("competitions/" + id)->contains("pausedAt"));

  click(bea.find("compRun_resume"));
  settleUi();
  EXPECT_FALSE(doc("competitions/" + id)->contains("pausedAt"));

  // A stops it, and reopens it once the minute has passed: overtime.
  auto* annasConsole = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
  ASSERT_NE(annasConsole, nullptr);
  annasConsole->selectTab(3);
  settleUi();
  ASSERT_TRUE(window.press("compRun_stop"));
  settleUi();
  confirmAfterCountdown(window.root.get());
  EXPECT_EQ(doc("competitions/" + id)->value("status").toString(), "finished");
  advanceUi(70s);
  ASSERT_TRUE(window.press("compRun_reopen"));
  settleUi();
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  EXPECT_EQ(doc("competitions/" + id)->value("status").toString(), "running");
  EXPECT_TRUE(doc("competitions/" + id)->value("overtime").toBool());

  // A duplicates it: the copy opens in its own console.
  ASSERT_TRUE(window.press("compRun_duplicate"));
  settleUi();
  ASSERT_TRUE(window.press("compDuplicateCopy"));
  settleUi();
  const QString location = window.router()->location();
  ASSERT_TRUE(location.startsWith("/comp-panel/") && location != "/comp-panel/" + id) << location.toStdString();
  const QString copy = location.mid(QStringLiteral("/comp-panel/").size());
  EXPECT_EQ(doc("competitions/" + copy)->value("name").toString(), "Spring Open v2");
  EXPECT_EQ(doc("competitions/" + copy)->value("status").toString(), "scheduled");
}

}  // namespace
}  // namespace dorv::competitions
