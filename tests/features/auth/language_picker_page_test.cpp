// The language picker as the first screens open it, inside the application root with its real
// router: from the login screen and from the onboarding, a choice leads back to the screen that
// opened it, now in the chosen language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/localization/language_picker_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/preferences_store.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::auth {
namespace {

using platform::device::MemoryPreferencesStore;

// Runs the program's window from chosen stored preferences and drives it by mouse and keyboard, to
// show that a language choice reaches both the store and the visible texts. start() builds the
// window, shown() finds the first visible widget of a type or gives null, top() is the navigator's
// current page, and settle() lets a click take effect before its result is read. Screen pointers
// taken before the picker opens are compared with those after it closes, which tells the same
// screen returning from a new one built in its place.
template <typename W>
W* shown(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

// The program signed out, started with these stored preferences at `width`.
class LanguagePickerPageTest : public ::dorv::test::ScreenTest {
 protected:
  void start(MemoryPreferencesStore::Values prefs, int width) {
    // The old window is destroyed before the next is built. With the assignment alone the new one
    // would be constructed first, and two program windows would exist side by side when a test
    // calls start() repeatedly.
    window_.reset();
    window_ = std::make_unique<::dorv::test::ProgramWindow>(*this, QStringLiteral("/home"), width, prefs);
  }
  QWidget* root() const { return window_->root.get(); }
  QWidget* top() const { return window_->topPage(); }
  // The store is part of the window, so this pointer, like root() and top(), is good only until
  // the next start().
  MemoryPreferencesStore* store() const { return &window_->store; }
  void settle() { settleUi(); }

  std::unique_ptr<::dorv::test::ProgramWindow> window_;
};

std::shared_ptr<const l10n::AppLocalizations> catalogue(const char* code) {
  return l10n::lookupAppLocalizations(l10n::Locale::parse(code));
}

TEST_F(LanguagePickerPageTest, FromTheLoginAPickLeadsBackToTheLoginInTheNewLanguage) {
  // Without "onboarding_seen" the start would show the onboarding instead of the login. The stored
  // "sk" fixes the first language, so that the change to "cs" can be seen.
  start({{"onboarding_seen", true}, {"app_locale", QStringLiteral("sk")}}, 1360);
  auto* login = shown<LoginScreen>(root());
  ASSERT_NE(login, nullptr) << "the signed-out start shows the login";
  // The label is looked up once and read again after the choice, so the last check on it shows
  // that the existing label changed its text.
  auto* title = login->findChild<QLabel*>("loginTitle");
  EXPECT_EQ(title->text(), catalogue("sk")->loginTitle());

  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  // The cast gives null when another page is on top, which the next check reports. The QPointer
  // also turns null by itself if the picker is deleted.
  QPointer<core::LanguagePickerScreen> picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_TRUE(picker) << "the picker is a page of the root navigator";
  EXPECT_FALSE(login->isVisible()) << "the page covers the login";
  dorv::test::renderToPng(root(), "language_picker_from_login_1360");

  auto* czech = picker->findChild<core::LanguageCard*>("languageCard_cs");
  // The choice closes the picker, so neither it nor the card is used after this click.
  QTest::mouseClick(czech, Qt::LeftButton, {}, czech->rect().center());
  settle();
  EXPECT_EQ(store()->getString("app_locale"), QStringLiteral("cs"));
  ASSERT_EQ(shown<LoginScreen>(root()), login) << "the same login is shown again";
  EXPECT_EQ(top(), login);
  EXPECT_EQ(title->text(), catalogue("cs")->loginTitle());
  EXPECT_EQ(login->findChild<QPushButton*>("loginGoogleButton")->text(), catalogue("cs")->loginWithGoogle());
  dorv::test::renderToPng(root(), "login_after_picking_czech_1360");
}

TEST_F(LanguagePickerPageTest, TheMouseBackButtonLeavesThePickerWithoutPickingAndTheLoginStillAnswers) {
  start({{"onboarding_seen", true}, {"app_locale", QStringLiteral("sk")}}, 800);
  auto* login = shown<LoginScreen>(root());
  ASSERT_NE(login, nullptr);
  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  auto* picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_NE(picker, nullptr);
  auto* spanish = picker->findChild<core::LanguageCard*>("languageCard_es");
  // The back button is pressed right over the Spanish card: a card that reacted to any mouse
  // button would store "es", and the check for "sk" below would fail.
  QTest::mouseClick(spanish, Qt::BackButton, {}, spanish->rect().center());
  settle();
  EXPECT_EQ(store()->getString("app_locale"), QStringLiteral("sk")) << "the back button chose nothing";
  EXPECT_EQ(top(), login);
  // The login answers again: the picker opens a second time and Escape leaves it.
  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  ASSERT_NE(dynamic_cast<core::LanguagePickerScreen*>(top()), nullptr);
  // Sent to the page on top, which is the picker just checked for.
  QTest::keyClick(top(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(top(), login);
}

TEST_F(LanguagePickerPageTest, FromTheOnboardingAPickLeadsBackToTheOnboarding) {
  // "onboarding_seen" is left out on purpose, as its absence is what makes this a first start.
  start({{"app_locale", QStringLiteral("sk")}}, 800);
  auto* onboarding = shown<onboarding::OnboardingScreen>(root());
  ASSERT_NE(onboarding, nullptr) << "a first start shows the onboarding";
  QTest::mouseClick(onboarding->findChild<QPushButton*>("onboardingLanguage"), Qt::LeftButton);
  settle();
  auto* picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_NE(picker, nullptr);
  // Asks whether the button would show whenever the picker does, without depending on the
  // visibility of the windows around it.
  EXPECT_TRUE(picker->findChild<QAbstractButton*>("appBarBack")->isVisibleTo(picker));
  auto* english = picker->findChild<core::LanguageCard*>("languageCard_en");
  QTest::mouseClick(english, Qt::LeftButton, {}, english->rect().center());
  settle();
  EXPECT_EQ(store()->getString("app_locale"), QStringLiteral("en"));
  EXPECT_EQ(top(), onboarding);
}

// Not an assertion: the pages at both widths in both themes, for a person to look at.
TEST_F(LanguagePickerPageTest, Screenshots) {
  // Two themes and two widths make four rounds of two pictures each, with names such as
  // "s27_login_dark_1360", so no round overwrites another's files.
  for (const char* theme : {"light", "dark"}) {
    for (int width : {800, 1360}) {
      // Each round gets a fresh window with its own preferences, so the theme is already stored
      // when the program starts.
      start({{"onboarding_seen", true},
             {"app_locale", QStringLiteral("sk")},
             {"dorv_theme_mode", QString::fromLatin1(theme)}},
            width);
      auto* login = shown<LoginScreen>(root());
      ASSERT_NE(login, nullptr);
      dorv::test::renderToPng(root(), QStringLiteral("s27_login_%1_%2").arg(theme).arg(width));
      QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
      settle();
      dorv::test::renderToPng(root(), QStringLiteral("s27_language_picker_%1_%2").arg(theme).arg(width));
      QTest::mouseClick(login->findChild<QPushButton*>("loginGoogleButton"), Qt::LeftButton);
    }
  }
}

}  // namespace
}  // namespace dorv::auth
