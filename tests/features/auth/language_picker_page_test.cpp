// The language picker as the first screens open it, inside the application root with its real
// router: from the login screen and from the onboarding, a choice leads back to the screen that
// opened it, now in the chosen language.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/localization/app_strings.h"
#include "core/localization/language_picker_screen.h"
#include "core/assets/assets.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "features/auth/presentation/login_screen.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/onboarding/register_onboarding.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/preferences_store.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/instant_transitions.h"
#include "tests/support/render.h"

namespace dorv::auth {
namespace {

using platform::device::MemoryPreferencesStore;

template <typename W>
W* shown(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

class LanguagePickerPageTest : public ::testing::Test {
 protected:
  LanguagePickerPageTest() {
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    core::AppStrings::setPlatformLocaleSource([] { return l10n::Locale::parse("en"); });
    savedLocale_ = core::AppStrings::locale();
    // The login page as the accounts feature registers it.
    if (!core::ScreenRegistry::has(QStringLiteral("LoginScreen")))
      core::ScreenRegistry::add(QStringLiteral("LoginScreen"),
                                [](const core::ScreenArguments&) -> QWidget* { return new LoginScreen; });
    onboarding::registerOnboarding();
    core::AuthStateNotifier::setSource(&auth_);
  }
  ~LanguagePickerPageTest() override {
    scope_.reset();
    core::AuthStateNotifier::setSource(nullptr);
    core::AppStrings::update(savedLocale_);
    core::AppStrings::setPlatformLocaleSource({});
  }

  void start(MemoryPreferencesStore::Values prefs, int width) {
    store_ = std::make_unique<MemoryPreferencesStore>(std::move(prefs));
    std::vector<platform::state::Override> overrides{
        core::sharedPreferencesProvider.overrideWithValue(
            static_cast<platform::device::PreferencesStore*>(store_.get())),
        ::dorv::test::instantTransitions()};
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::move(overrides)));
    scope_->setChild(new core::DorvApp);
    scope_->resize(width, 760);
    scope_->show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock_.advance(400);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  platform::router::Router& router() { return *scope_->container().read(core::routerProvider); }
  QWidget* top() { return router().rootNavigator()->topPage(); }

  platform::ui::ManualAnimationClock clock_;
  core::AuthSession auth_{true};
  std::unique_ptr<MemoryPreferencesStore> store_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  l10n::Locale savedLocale_;
};

std::shared_ptr<const l10n::AppLocalizations> catalogue(const char* code) {
  return l10n::lookupAppLocalizations(l10n::Locale::parse(code));
}

TEST_F(LanguagePickerPageTest, FromTheLoginAPickLeadsBackToTheLoginInTheNewLanguage) {
  start({{"onboarding_seen", true}, {"app_locale", QStringLiteral("sk")}}, 1360);
  auto* login = shown<LoginScreen>(scope_.get());
  ASSERT_NE(login, nullptr) << "the signed-out start shows the login";
  auto* title = login->findChild<QLabel*>("loginTitle");
  EXPECT_EQ(title->text(), catalogue("sk")->loginTitle());

  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  QPointer<core::LanguagePickerScreen> picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_TRUE(picker) << "the picker is a page of the root navigator";
  EXPECT_FALSE(login->isVisible()) << "the page covers the login";
  dorv::test::renderToPng(scope_.get(), "language_picker_from_login_1360");

  auto* czech = picker->findChild<core::LanguageCard*>("languageCard_cs");
  QTest::mouseClick(czech, Qt::LeftButton, {}, czech->rect().center());
  settle();
  EXPECT_EQ(store_->getString("app_locale"), QStringLiteral("cs"));
  ASSERT_EQ(shown<LoginScreen>(scope_.get()), login) << "the same login is shown again";
  EXPECT_EQ(top(), login);
  EXPECT_EQ(title->text(), catalogue("cs")->loginTitle());
  EXPECT_EQ(login->findChild<QPushButton*>("loginGoogleButton")->text(), catalogue("cs")->loginWithGoogle());
  dorv::test::renderToPng(scope_.get(), "login_after_picking_czech_1360");
}

TEST_F(LanguagePickerPageTest, TheMouseBackButtonLeavesThePickerWithoutPickingAndTheLoginStillAnswers) {
  start({{"onboarding_seen", true}, {"app_locale", QStringLiteral("sk")}}, 800);
  auto* login = shown<LoginScreen>(scope_.get());
  ASSERT_NE(login, nullptr);
  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  auto* picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_NE(picker, nullptr);
  auto* spanish = picker->findChild<core::LanguageCard*>("languageCard_es");
  QTest::mouseClick(spanish, Qt::BackButton, {}, spanish->rect().center());
  settle();
  EXPECT_EQ(store_->getString("app_locale"), QStringLiteral("sk")) << "the back button chose nothing";
  EXPECT_EQ(top(), login);
  // The login answers again: the picker opens a second time and Escape leaves it.
  QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
  settle();
  ASSERT_NE(dynamic_cast<core::LanguagePickerScreen*>(top()), nullptr);
  QTest::keyClick(top(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(top(), login);
}

TEST_F(LanguagePickerPageTest, FromTheOnboardingAPickLeadsBackToTheOnboarding) {
  start({{"app_locale", QStringLiteral("sk")}}, 800);
  auto* onboarding = shown<onboarding::OnboardingScreen>(scope_.get());
  ASSERT_NE(onboarding, nullptr) << "a first start shows the onboarding";
  QTest::mouseClick(onboarding->findChild<QPushButton*>("onboardingLanguage"), Qt::LeftButton);
  settle();
  auto* picker = dynamic_cast<core::LanguagePickerScreen*>(top());
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->findChild<QAbstractButton*>("appBarBack")->isVisibleTo(picker));
  auto* english = picker->findChild<core::LanguageCard*>("languageCard_en");
  QTest::mouseClick(english, Qt::LeftButton, {}, english->rect().center());
  settle();
  EXPECT_EQ(store_->getString("app_locale"), QStringLiteral("en"));
  EXPECT_EQ(top(), onboarding);
}

// Not an assertion: the pages at both widths in both themes, for a person to look at.
TEST_F(LanguagePickerPageTest, Screenshots) {
  for (const char* theme : {"light", "dark"}) {
    for (int width : {800, 1360}) {
      start({{"onboarding_seen", true},
             {"app_locale", QStringLiteral("sk")},
             {"dorv_theme_mode", QString::fromLatin1(theme)}},
            width);
      auto* login = shown<LoginScreen>(scope_.get());
      ASSERT_NE(login, nullptr);
      dorv::test::renderToPng(scope_.get(), QStringLiteral("s27_login_%1_%2").arg(theme).arg(width));
      QTest::mouseClick(login->findChild<QPushButton*>("loginLanguageButton"), Qt::LeftButton);
      settle();
      dorv::test::renderToPng(scope_.get(), QStringLiteral("s27_language_picker_%1_%2").arg(theme).arg(width));
      QTest::mouseClick(login->findChild<QPushButton*>("loginGoogleButton"), Qt::LeftButton);
    }
  }
}

}  // namespace
}  // namespace dorv::auth
