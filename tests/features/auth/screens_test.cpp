// The login screen and the trust disclaimer as a user meets them: one sign-in per tap, the session
// notices, failure notes with their raw text, the offer of the other method, the disclaimer's
// agreement and the account's earlier dismissals; rendered in both themes.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QAbstractButton>
#include <QTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/assets/assets.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/router_session.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_failure_message.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/linked_accounts_sheet.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/async/completer.h"
#include "platform/device/preferences_store.h"
#include "platform/device/url_launcher.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"
#include "tests/support/legibility.h"

namespace dorv::auth {
namespace {

using platform::async::Completer;
using platform::async::Task;
using platform::async::test::processEventsUntil;

// A sign-in repository whose sign-ins end when the test says.
class FakeAuthRepository final : public AuthRepository {
 public:
  // Counts calls to signIn(), whether or not they have ended, so a test can tell that a tap got as
  // far as the repository.
  int signIns = 0;
  std::optional<platform::auth::AuthCredential> lastPending;
  AuthProviderKind lastKind = AuthProviderKind::google;
  // Belongs to the latest signIn() call. A test taps and settles first and completes this
  // afterwards; completing it before the tap would end a completer that signIn() then replaces.
  Completer<std::optional<AppUser>> pending;

  // Hands out the value of `user` at the moment of the call. No test here sets it, so the screens
  // run with nobody signed in.
  platform::async::Stream<std::optional<AppUser>> authStateChanges() override {
    return platform::async::Stream<std::optional<AppUser>>::value(user);
  }
  Task<std::optional<AppUser>> signIn(AuthProviderKind kind,
                                      std::optional<platform::auth::AuthCredential> credential) override {
    ++signIns;
    lastKind = kind;
    lastPending = credential;
    // A completer ends once, and the looping tests finish one attempt and start the next, so every
    // call gets a new one. A second call during a waiting sign-in would leave the first without a
    // way to end.
    pending = Completer<std::optional<AppUser>>();
    return pending.future();
  }
  // Linking succeeds without waiting for the test, and the method joins `linked`, so a sheet that
  // asks linkedProviders() again sees it as connected.
  Task<bool> link(AuthProviderKind kind) override {
    ++links;
    linked.insert(kind);
    co_return true;
  }
  QSet<AuthProviderKind> linkedProviders() const override { return linked; }
  // Google is linked from the start; the first sheet of the linked accounts test relies on this,
  // and later steps replace the set.
  QSet<AuthProviderKind> linked{AuthProviderKind::google};
  int links = 0;
  Task<std::optional<QString>> reauthenticate() override { co_return std::nullopt; }
  Task<void> revokeAppleToken(QString) override { co_return; }
  Task<void> signOut() override { co_return; }
  std::optional<AppUser> user;
};

// What the screens reported through the backend's two callbacks. A failure is the reason's name
// and the `high` flag, such as "AuthNetworkFailure" with false.
struct Recorded {
  int successes = 0;
  QList<std::pair<QString, bool>> failures;
};

// Holds what the screens read and write, so a test can prepare preferences before show() and look
// at the same objects afterwards. show() must run before container(), noteText() or anything else
// that uses the window.
class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() {
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    // The backend keeps the address of a fixture member, and the callbacks below capture `this`,
    // so neither may be used once the fixture is gone.
    backend_.launcher = &launcher_;
    backend_.webSite = QUrl("https://dorv.sk");
    backend_.recordLoginSuccess = [this] { ++recorded_.successes; };
    backend_.recordLoginFailure = [this](const QString& reason, bool high) {
      recorded_.failures.append({reason, high});
    };
    // Consent lands in the same preferences the screens use, so the disclaimer test can read it
    // back by its key.
    backend_.grantConsent = [this] { return prefs_.setBool("analytics_consent_v1", true); };
  }

  // The page inside a provider scope and a note host, in a theme and the English catalogue.
  template <typename Screen>
  Screen* show(core::ThemeMode mode = core::ThemeMode::light) {
    std::vector<platform::state::Override> overrides;
    overrides.push_back(
        core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_)));
    overrides.push_back(accountsBackendProvider.overrideWithValue(&backend_));
    overrides.push_back(
        authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository_)));
    // Replacing the window destroys the former one with its scope and screen, so pointers from an
    // earlier show() are dead from here on. Preferences, the repository and the recorded reports
    // carry over.
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 760);
    // Theme and texts are provided on the window before the scope and the screen are built, so
    // they are in place when the screen's constructor runs.
    platform::state::Scope<core::ThemeMode>::provide(window_.get(), mode);
    core::provideLocalizations(window_.get(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")));
    auto* scope = new platform::state::ProviderScope(std::make_unique<platform::state::ProviderContainer>(overrides),
                                                     window_.get());
    auto* outer = new QVBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
    // A widget takes one layout, and Qt refuses a second, so the scope's own is used if it has one
    // and a new one is made otherwise.
    QLayout* inner = scope->layout();
    if (!inner) {
      inner = new QVBoxLayout(scope);
      inner->setContentsMargins(0, 0, 0, 0);
    }
    auto* screen = new Screen(scope);
    inner->addWidget(screen);
    window_->show();
    // The clock is moved by hand, not waited for. Events and the layout follow, so the screen is
    // returned with its final geometry, which the clicks and pixel checks depend on.
    clock_.advance(1300);
    QCoreApplication::processEvents();
    window_->layout()->activate();
    scope_ = scope;
    return screen;
  }
  // Reaches the container through a short-lived WidgetRef on the scope, with a callback that does
  // nothing. The reference holds until the next show() replaces the window.
  platform::state::ProviderContainer& container() {
    return *platform::state::WidgetRef(scope_, [] {}).container();
  }
  // Widgets queued with deleteLater() go too, so a later findChild() by name does not return one
  // that is already on its way out.
  void settle() { dorv::test::settleUntilIdle({.deferredDeletes = true}); }
  // Empty when no note is showing, so the text of a note that has gone is not taken for a current
  // one.
  QString noteText() {
    platform::ui::NoteHost* host = platform::ui::NoteHost::of(window_.get());
    return host->isShowing() ? host->currentText() : QString();
  }

  // Declared ahead of the window, so it exists before any screen is built and outlives the last
  // one.
  platform::ui::ManualAnimationClock clock_;
  platform::device::MemoryPreferencesStore prefs_;
  platform::device::FakeUrlLauncher launcher_;
  AccountsBackend backend_;
  Recorded recorded_;
  std::shared_ptr<FakeAuthRepository> repository_ = std::make_shared<FakeAuthRepository>();
  // The container inside holds plain pointers to the preferences and the backend. Members are
  // destroyed in reverse order, so standing after them makes the window go first, while they are
  // still alive.
  std::unique_ptr<QWidget> window_;
  // Owned by the window; set at the end of show() and null before the first one.
  QWidget* scope_ = nullptr;
};

TEST_F(ScreensTest, OneTapStartsOneSignInAndRaisesTheNoticesUnlessDismissed) {
  // With the disclaimer dismissed earlier, the sign-in should raise the welcome notice alone:
  // below, one pending flag is false and the other true.
  prefs_.setBool("trust_disclaimer_dismissed", true);
  auto* screen = show<LoginScreen>();
  auto* google = screen->findChild<QPushButton*>("loginGoogleButton");
  google->click();
  // No events run between the two clicks, so the screen has to refuse the second one within the
  // click itself.
  google->click();
  settle();
  EXPECT_EQ(repository_->signIns, 1);
  EXPECT_FALSE(google->isEnabled());
  // Read while the sign-in is still waiting: the notices are stored before its result is known,
  // which is why a cancelled one has to clear them.
  EXPECT_EQ(prefs_.getBool("trust_disclaimer_pending"), false);
  EXPECT_EQ(prefs_.getBool("welcome_pending"), true);
  // Cancelled: both notices cleared, nothing shown, nothing reported.
  repository_->pending.complete(std::nullopt);
  settle();
  EXPECT_EQ(prefs_.getBool("trust_disclaimer_pending"), false);
  EXPECT_EQ(prefs_.getBool("welcome_pending"), false);
  EXPECT_TRUE(google->isEnabled());
  EXPECT_TRUE(noteText().isEmpty());
  EXPECT_EQ(recorded_.successes, 0);
  EXPECT_TRUE(recorded_.failures.isEmpty());
}

TEST_F(ScreensTest, FailuresShowTheirTextWithTheRawMessageAndAreReported) {
  auto* screen = show<LoginScreen>();
  struct Case {
    std::exception_ptr error;
    QString reason;
    bool high;
    QString shown;
  } cases[] = {
      {std::make_exception_ptr(AuthNetworkFailure("network-request-failed: offline")), "AuthNetworkFailure", false,
       "Sign-in failed. Check your internet connection.\n[debug] network-request-failed: offline"},
      {std::make_exception_ptr(AuthTooManyRequestsFailure("too-many-requests: slow down")),
       "AuthTooManyRequestsFailure", true, "Too many attempts. Try again later.\n[debug] too-many-requests: slow down"},
      {std::make_exception_ptr(AuthUserDisabledFailure("user-disabled: x")), "AuthUserDisabledFailure", true,
       "This account has been disabled.\n[debug] user-disabled: x"},
  };
  // One screen goes through all the failures, so this also needs the button to work again after
  // each. Clearing the list makes the expected size 1 count this round alone.
  for (const Case& c : cases) {
    recorded_.failures.clear();
    screen->findChild<QPushButton*>("loginGoogleButton")->click();
    settle();
    repository_->pending.completeError(c.error);
    settle();
    ASSERT_EQ(recorded_.failures.size(), 1) << c.reason.toStdString();
    EXPECT_EQ(recorded_.failures[0].first, c.reason);
    EXPECT_EQ(recorded_.failures[0].second, c.high) << c.reason.toStdString();
    EXPECT_EQ(noteText(), c.shown);
    test::renderToPng(window_.get(), "accounts_login_failure_note");
  }
}

TEST_F(ScreensTest, AnExistingAccountOffersTheOtherMethodAndLinksThisOne) {
  auto* screen = show<LoginScreen>();
  const auto credential = platform::auth::GoogleAuthProvider::credential("google-id-token");
  struct Case {
    QString existing;
    QString offered;
  } cases[] = {{"apple.com", "Continue with Apple"}, {"password", "Continue with Google"}};
  // In the first round `before` is 0, the tap makes it 1 and the offer's button 2; the second
  // round starts from 2 and ends at 4.
  for (const Case& c : cases) {
    const int before = repository_->signIns;
    screen->findChild<QPushButton*>("loginGoogleButton")->click();
    settle();
    repository_->pending.completeError(std::make_exception_ptr(
        AuthAccountExistsFailure("exists", c.existing, QStringLiteral("eva@example.org"), credential)));
    settle();
    // Looked up from the window, not the login screen, as the offer need not be a child of that
    // screen.
    auto* proceed = window_->findChild<QPushButton*>("accountLinkContinue");
    ASSERT_TRUE(proceed);
    EXPECT_EQ(proceed->text(), c.offered);
    // An account that exists under another method leads to an offer, so it is not reported as a
    // failure.
    EXPECT_TRUE(recorded_.failures.isEmpty());
    proceed->click();
    settle();
    EXPECT_EQ(repository_->signIns, before + 2);
    EXPECT_EQ(repository_->lastKind, c.existing == "apple.com" ? AuthProviderKind::apple : AuthProviderKind::google);
    // The credential from the failed attempt must travel with the second sign-in, or the
    // repository would have nothing to link to the existing account.
    EXPECT_EQ(repository_->lastPending, credential);
    // Ending without a user leaves the login screen usable for the next round.
    repository_->pending.complete(std::nullopt);
    settle();
  }
}

TEST_F(ScreensTest, LegalLinksOpenTheProductsPages) {
  auto* screen = show<LoginScreen>();
  screen->findChild<QPushButton*>("loginTermsLink")->click();
  screen->findChild<QPushButton*>("loginPrivacyLink")->click();
  settle();
  // The whole list is compared, so a missing, additional or swapped launch fails too.
  EXPECT_EQ(launcher_.launched,
            (QList<QUrl>{QUrl("https://dorv.sk/web/terms.html"), QUrl("https://dorv.sk/web/privacy-policy.html")}));
}

TEST_F(ScreensTest, TheDisclaimerNeedsTheAgreementAndGrantsConsent) {
  prefs_.setBool("trust_disclaimer_pending", true);
  auto* screen = show<TrustDisclaimerScreen>();
  // The screen first checks its stored state; the controls are looked up after that has ended.
  ASSERT_TRUE(processEventsUntil([&] { return !screen->checking(); }, 5000));
  auto* proceed = screen->findChild<QAbstractButton*>("trustDisclaimerContinue");
  EXPECT_FALSE(proceed->isEnabled());
  // Asking not to see the page again is no agreement, so the button stays disabled.
  screen->findChild<QCheckBox*>("trustDontShowAgain")->setChecked(true);
  EXPECT_FALSE(proceed->isEnabled());
  // The statement beside the box ticks it too.
  auto* statement = screen->findChild<QLabel*>("trustDisclaimerAgreeText");
  ASSERT_NE(statement, nullptr);
  QTest::mouseClick(statement, Qt::LeftButton);
  EXPECT_TRUE(screen->findChild<QCheckBox*>("trustDisclaimerAgree")->isChecked());
  EXPECT_TRUE(proceed->isEnabled());
  int notified = 0;
  // Connected before the tap so that its change is counted. Continue writes several preferences,
  // but the router must hear of it exactly once.
  QObject::connect(container().read(core::routerSessionProvider).get(), &platform::router::RefreshListenable::changed,
                   [&] { ++notified; });
  proceed->click();
  settle();
  EXPECT_EQ(prefs_.getBool("trust_disclaimer_pending"), false);
  EXPECT_EQ(prefs_.getBool("analytics_consent_v1"), true);
  // Set because the "don't show again" box was ticked above.
  EXPECT_EQ(prefs_.getBool("trust_disclaimer_dismissed"), true);
  EXPECT_EQ(notified, 1);
  screen->findChild<QPushButton*>("trustDisclaimerAgeLink")->click();
  settle();
  ASSERT_FALSE(launcher_.launched.isEmpty());
  EXPECT_EQ(launcher_.launched.last(), QUrl("https://dorv.sk/web/terms.html#vek"));
}

TEST_F(ScreensTest, LinkedAccountsListGoogleAndAppleOnlyWhenLinked) {
  auto* screen = show<LoginScreen>();
  // The task is kept and not awaited, since the sheet is still open while the test looks inside
  // it.
  auto shown = platform::async::test::capture(LinkedAccountsSheet::show(screen));
  settle();
  LinkedAccountsSheet* sheet = nullptr;
  // Finds the sheet by its C++ type among all widgets of the window; with several, the last would
  // win.
  for (QWidget* w : window_->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<LinkedAccountsSheet*>(w)) sheet = s;
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChild<QWidget*>("linkedAccountRow_google"));
  EXPECT_FALSE(sheet->findChild<QWidget*>("linkedAccountRow_apple"));
  EXPECT_TRUE(sheet->findChild<QLabel*>("linkedAccountConnected_google"));
  clock_.advance(400);
  test::renderToPng(window_.get(), "accounts_linked_accounts_light");

  repository_->linked = {};
  // Built directly, as a child of the window, with the first sheet still there. The lookups below
  // therefore start from this sheet, not from the window, where the names could match twice.
  auto* other = new LinkedAccountsSheet(repository_, screen, window_.get());
  auto* connect = other->findChild<QPushButton*>("linkedAccountConnect_google");
  ASSERT_TRUE(connect);
  connect->click();
  settle();
  EXPECT_EQ(repository_->links, 1);
  // link() has added Google to the set, and the open sheet must show that without being built
  // again.
  EXPECT_TRUE(other->findChild<QLabel*>("linkedAccountConnected_google"));
  EXPECT_EQ(platform::ui::NoteHost::of(window_.get())->currentText(), "Account linked");
  repository_->linked = {AuthProviderKind::google, AuthProviderKind::apple};
  auto* both = new LinkedAccountsSheet(repository_, screen, window_.get());
  EXPECT_TRUE(both->findChild<QWidget*>("linkedAccountRow_apple"));
}

TEST_F(ScreensTest, ReturnAndNumpadEnterPressTheFocusedButtonAsSpaceDoes) {
  prefs_.setBool("trust_disclaimer_dismissed", true);
  // Must live through the key presses below. By itself a Qt push button answers Space, but Return
  // and Enter only as a default or auto-default button, as in dialogs.
  const core::EnterPressesButtons enter;  // as the application shell makes it
  auto* screen = show<LoginScreen>();
  QApplication::setActiveWindow(window_.get());  // focus needs an active window, also offscreen
  auto* google = screen->findChild<QPushButton*>("loginGoogleButton");
  // The numpad key arrives with its own modifier, so that one has to be let through while Ctrl,
  // tried at the end, is not.
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
               {"numpad Enter", Qt::Key_Enter, Qt::KeypadModifier},
               {"Space", Qt::Key_Space, Qt::NoModifier}};
  int expected = 0;
  for (const Case& c : cases) {
    // Set again each round, because the button is disabled during a sign-in and Qt takes the focus
    // from a disabled widget.
    google->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(google->hasFocus()) << c.name;
    QTest::keyClick(google, c.key, c.modifiers);
    settle();
    EXPECT_EQ(repository_->signIns, ++expected) << c.name << " starts one sign-in";
    repository_->pending.complete(std::nullopt);
    settle();
  }
  // Enter with Ctrl, or on a button without the focus, presses nothing.
  google->setFocus(Qt::TabFocusReason);
  QTest::keyClick(google, Qt::Key_Return, Qt::ControlModifier);
  screen->findChild<QPushButton*>("loginTermsLink")->setFocus(Qt::TabFocusReason);
  // The key goes straight to the Google button while the terms link has the focus, so receiving
  // the key is not enough to press it. The count stays at the 3 reached in the loop.
  QTest::keyClick(google, Qt::Key_Return);
  settle();
  EXPECT_EQ(repository_->signIns, expected);
}

TEST_F(ScreensTest, TheFocusRingStandsOutFromTheButtonAndThePageInBothThemes) {
  // Maps a point of the widget to the window and reads it from the window's picture. This needs
  // one picture pixel per widget unit, a device pixel ratio of 1.
  const auto pixel = [](const QImage& picture, QWidget* in, QPoint at) {
    return picture.pixelColor(in->mapTo(in->window(), at));
  };
  for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
    const char* theme = mode == core::ThemeMode::dark ? "dark" : "light";
    SCOPED_TRACE(theme);
    // The login's Google button: a border at its edge, between its card-coloured fill and the page.
    auto* login = show<LoginScreen>(mode);
    QApplication::setActiveWindow(window_.get());
    auto* google = login->findChild<QPushButton*>("loginGoogleButton");
    google->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(google->hasFocus());
    QImage picture = window_->grab().toImage();
    const int middle = google->width() / 2;
    // Three heights on one vertical line: 1 is on the border, 8 in the fill above the label, and
    // -4 on the page above the button.
    const QColor ring = pixel(picture, google, {middle, 1});
    EXPECT_GE(test::contrastRatio(ring, pixel(picture, google, {middle, 8})), 3.0) << "against the button";
    EXPECT_GE(test::contrastRatio(ring, pixel(picture, google, {middle, -4})), 3.0) << "against the page";
    for (const char* language : {"sk", "ru"}) {
      // The new catalogue must be in place before the change is announced, as the widgets take
      // their texts again on the announcement. The focus has to survive that.
      core::provideLocalizations(window_.get(), l10n::lookupAppLocalizations(l10n::Locale::parse(language)));
      core::announceLanguageChange();
      settle();
      EXPECT_TRUE(google->hasFocus());
      test::renderToPng(window_.get(), QStringLiteral("accounts_login_focused_%1_%2").arg(language, theme));
    }

    // The disclaimer's brand-blue button: a ring inside its edge, with the fill on both sides.
    prefs_.setBool("trust_disclaimer_pending", true);
    auto* disclaimer = show<TrustDisclaimerScreen>(mode);
    ASSERT_TRUE(processEventsUntil([&] { return !disclaimer->checking(); }, 5000));
    QApplication::setActiveWindow(window_.get());
    // Without the agreement the button is disabled and could not take the focus.
    disclaimer->findChild<QCheckBox*>("trustDisclaimerAgree")->setChecked(true);
    auto* proceed = disclaimer->findChild<QAbstractButton*>("trustDisclaimerContinue");
    ASSERT_TRUE(proceed->isEnabled());
    proceed->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(proceed->hasFocus());
    picture = window_->grab().toImage();
    const int across = proceed->width() / 3;
    // Here the ring lies 4 below the top edge, so the fill is sampled on both sides of it, at 1
    // and at 10.
    const QColor inner = pixel(picture, proceed, {across, 4});
    EXPECT_GE(test::contrastRatio(inner, pixel(picture, proceed, {across, 1})), 3.0) << "against the fill outside it";
    EXPECT_GE(test::contrastRatio(inner, pixel(picture, proceed, {across, 10})), 3.0) << "against the fill inside it";
    test::renderToPng(window_.get(), QStringLiteral("accounts_trust_disclaimer_focused_%1").arg(theme));
  }
}

TEST_F(ScreensTest, RendersInBothThemes) {
  for (const auto& [mode, name] :
       {std::pair{core::ThemeMode::light, "light"}, std::pair{core::ThemeMode::dark, "dark"}}) {
    show<LoginScreen>(mode);
    // Checks that a picture came out, not how it looks.
    EXPECT_FALSE(test::renderToPng(window_.get(), QStringLiteral("accounts_login_%1").arg(name)).isEmpty());
    // Narrows the same window from 900 to 420, so the login screen lays itself out again; the
    // show() below starts a new window at full width.
    window_->resize(420, 760);
    EXPECT_FALSE(
        test::renderToPng(window_.get(), QStringLiteral("accounts_login_narrow_%1").arg(name), 420, 760).isEmpty());
    auto* disclaimer = show<TrustDisclaimerScreen>(mode);
    processEventsUntil([&] { return !disclaimer->checking(); }, 5000);
    EXPECT_FALSE(test::renderToPng(window_.get(), QStringLiteral("accounts_trust_disclaimer_%1").arg(name)).isEmpty());
  }
}

}  // namespace
}  // namespace dorv::auth
