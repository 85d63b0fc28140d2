// The account deletion sheet of the settings tab as a climber meets it: the countdown on the fake
// clock, closing and reopening, a cancelled new sign-in, a second tap while the deletion runs, and
// a deletion that lands on the login page with nothing to go back to.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/widgets/interaction.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "l10n/app_localizations.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Write;
using test::ProgramWindow;

// The helpers look widgets up afresh on each call, because the sheet and its button come and go
// during a test. A null result is itself an answer: the sheet is closed, or its phase has no such
// button.
class DeleteAccountSheetTest : public test::ScreenTest {
 protected:
  // The program over the fixture's sign-in repository, whose new sign-in hands out nextCredential_.
  std::unique_ptr<ProgramWindow> open(int width = 420, bool dark = false) {
    std::vector<platform::state::Override> overrides = deviceOverrides();
    // This shared_ptr is built on an empty owner, so it points at the repository without keeping
    // it alive or deleting it. The fixture remains the owner, and repository_ must outlive the
    // window and not be replaced while one is open.
    overrides.push_back(auth::authRepositoryProvider.overrideWithValue(
        std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository_.get())));
    auto window = std::make_unique<ProgramWindow>(
        "/profile?tab=dorv", width, [this] { settleUi(); }, std::move(overrides), "en", dark);
    return window;
  }
  DeleteAccountSheet* sheet(const ProgramWindow& window) { return window.first<DeleteAccountSheet>(); }
  QString seconds(const ProgramWindow& window) {
    auto* label = window.find<QLabel>("deleteAccountSeconds");
    return label ? label->text() : QStringLiteral("<none>");
  }
  QAbstractButton* confirm(const ProgramWindow& window) { return window.find<QAbstractButton>("deleteAccountConfirm"); }
};

TEST_F(DeleteAccountSheetTest, TheCountdownArmsTheButtonAfterFifteenSecondsAndStartsOverWhenReopened) {
  signInAs("Ada", "ada@example.org");
  auto window = open();
  ASSERT_TRUE(window->press("settingsDeleteAccount"));
  ASSERT_NE(sheet(*window), nullptr);
  EXPECT_EQ(sheet(*window)->phase(), DeleteAccountSheet::Phase::idle);
  // The idle sheet only offers the choice; the confirm button appears once the in-app way is
  // picked.
  EXPECT_EQ(confirm(*window), nullptr);
  test::renderToPng(window->root->window(), "delete_account_idle_420");

  ASSERT_TRUE(window->press("deleteAccountViaApp"));
  EXPECT_EQ(seconds(*window), "15 s") << "at once";
  ASSERT_NE(confirm(*window), nullptr);
  EXPECT_FALSE(confirm(*window)->isEnabled()) << "the countdown's button cannot be used";
  advanceUi(5s);
  EXPECT_EQ(seconds(*window), "10 s");
  test::renderToPng(window->root->window(), "delete_account_counting_420");

  // Closed at 10 s and opened again: idle, and the countdown starts over.
  platform::ui::closeOverlay(sheet(*window));
  // Gives the sheet time to finish closing before it is looked up again.
  advanceUi(1s);
  EXPECT_EQ(sheet(*window), nullptr);
  // With the second above, this is more than the 10 s that were left. A countdown that outlived
  // its sheet would have run out by now, yet the reopened one must be idle and start at 15.
  advanceUi(10s);
  ASSERT_TRUE(window->press("settingsDeleteAccount"));
  ASSERT_NE(sheet(*window), nullptr);
  EXPECT_EQ(sheet(*window)->phase(), DeleteAccountSheet::Phase::idle);
  ASSERT_TRUE(window->press("deleteAccountViaApp"));
  EXPECT_EQ(seconds(*window), "15 s");
  // One second short of the end: 15 - 14 leaves "1 s" and the button still disabled, so the next
  // second alone arms it.
  advanceUi(14s);
  EXPECT_EQ(seconds(*window), "1 s");
  EXPECT_FALSE(confirm(*window)->isEnabled());
  advanceUi(1s);
  EXPECT_EQ(sheet(*window)->phase(), DeleteAccountSheet::Phase::ready);
  EXPECT_EQ(seconds(*window), "<none>") << "no number once armed";
  ASSERT_NE(confirm(*window), nullptr);
  EXPECT_TRUE(confirm(*window)->isEnabled());
  EXPECT_EQ(confirm(*window)->text(), core::l10nOf(confirm(*window)).deleteAccountConfirmBtn());
  test::renderToPng(window->root->window(), "delete_account_ready_420");
}

// Closed with Escape soon after it opened, the sheet opens again at the next click on its row:
// the sheet's showing was the tap's answer, so the guard against double taps lets the next through.
TEST_F(DeleteAccountSheetTest, ClosedWithEscapeTheSheetOpensAgainAtTheFirstClick) {
  signInAs("Ada", "ada@example.org");
  auto window = open();
  // Reset here and not inside the loop. The second round clicks 900 ms (300 + 600) after the
  // first, and the guard has to let that click through by itself.
  core::TapGuard::reset();
  advanceUi(2s);
  for (int round = 0; round < 2; ++round) {
    QWidget* row = window->find("settingsDeleteAccount");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    settleUi();
    ASSERT_NE(sheet(*window), nullptr) << "round " << round << ": the first click opens the sheet";
    advanceUi(300ms);
    // Escape goes to whatever holds the focus, as a real key press would, so the test also needs
    // focus to be somewhere in the program once the sheet is up.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Escape);
    advanceUi(600ms);
    EXPECT_EQ(sheet(*window), nullptr) << "round " << round << ": Escape closes the sheet";
  }
}

TEST_F(DeleteAccountSheetTest, ACancelledSignInSaysSoAndLeavesTheButtonArmed) {
  const QString me = signInAs("Ada", "ada@example.org");
  auto window = open();
  ASSERT_TRUE(window->press("settingsDeleteAccount"));
  ASSERT_TRUE(window->press("deleteAccountViaApp"));
  advanceUi(15s);
  nextCredential_.reset();  // the user closes the new sign-in
  ASSERT_TRUE(window->press("deleteAccountConfirm"));
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(sheet(*window));
  ASSERT_TRUE(host->isShowing());
  EXPECT_EQ(host->currentText(), core::l10nOf(sheet(*window)).deleteAccountReauth());
  // Guards against the two messages sharing one text, which would let the check above pass for the
  // wrong note.
  EXPECT_NE(host->currentText(), core::l10nOf(sheet(*window)).deleteAccountFailed());
  // Still ready, not idle or counting: the user can try again without waiting another 15 s.
  EXPECT_EQ(sheet(*window)->phase(), DeleteAccountSheet::Phase::ready);
  EXPECT_FALSE(sheet(*window)->deleting());
  ASSERT_NE(confirm(*window), nullptr);
  EXPECT_TRUE(confirm(*window)->isEnabled());
  EXPECT_TRUE(serverDocument("users/" + me)) << "nothing deleted";
}

TEST_F(DeleteAccountSheetTest, ADeletionRunsOnceAndLandsOnTheLoginWithNothingToGoBackTo) {
  const QString me = signInAs("Ada", "ada@example.org");
  // A document outside users/, so the end of the test can tell that the deletion reaches further
  // than the profile.
  serverWrite({Write::set("favorites/" + me + "_w1", {{"userId", me}, {"wallId", "w1"}})});
  auto window = open();
  // Puts a second page on the stack. Without it, canPop() being false at the end would prove
  // nothing.
  window->router()->push("/profile?tab=dorv");
  settleUi();
  ASSERT_TRUE(window->press("settingsDeleteAccount"));
  ASSERT_TRUE(window->press("deleteAccountViaApp"));
  advanceUi(15s);
  // Has to be in place before the confirm tap, which asks for the new sign-in, and names the same
  // account that is signed in.
  nextCredential_ = googleCredentialFor("Ada", "ada@example.org");
  // Each request takes a second: the deletion is still running after the tap.
  transport_->setLatency(1s);
  // Taken before the first tap, so the difference below covers both taps.
  const int before = transport_->requestsSent();
  ASSERT_TRUE(window->press("deleteAccountConfirm"));
  ASSERT_NE(sheet(*window), nullptr);
  EXPECT_TRUE(sheet(*window)->deleting());
  EXPECT_TRUE(confirm(*window)->text().isEmpty()) << "a progress circle in place of the label";
  test::renderToPng(window->root->window(), "delete_account_deleting_420");
  // Clears the double-tap guard so that it cannot be what stops the second click; the running
  // deletion itself has to.
  core::TapGuard::reset();
  QTest::mouseClick(confirm(*window), Qt::LeftButton);
  settleUi();
  const int afterTaps = transport_->requestsSent();
  // The first tap may already have sent its one request, and the one-second latency holds back the
  // rest. A second deletion would show up as a further request.
  EXPECT_LE(afterTaps - before, 1) << "the second tap starts nothing";
  // Moves the fake clock until the sheet is gone, for 60 s at most, so a deletion that hangs ends
  // in the failed check below instead of an endless loop.
  for (int i = 0; i < 60 && sheet(*window); ++i) advanceUi(1s);
  // With no latency left, settling is enough to finish requests sent from here on, without moving
  // the clock.
  transport_->setLatency(0ms);
  settleUi();
  EXPECT_EQ(sheet(*window), nullptr) << "the sheet closed";
  EXPECT_TRUE(window->router()->location().startsWith("/login")) << window->router()->location().toStdString();
  EXPECT_FALSE(window->router()->canPop()) << "nothing to go back to";
  // The profile, a document that refers to the user and the sign-in account are checked
  // separately, since one could go while another stays.
  EXPECT_FALSE(serverDocument("users/" + me));
  EXPECT_FALSE(serverDocument("favorites/" + me + "_w1"));
  EXPECT_FALSE(accounts_->accountByUid(me));
}

}  // namespace
}  // namespace dorv::profile
