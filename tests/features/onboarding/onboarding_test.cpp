/*
 * Drives the onboarding screen and the welcome guide as a user would: a test opens a route, finds
 * widgets by object name, clicks, lets the UI settle, then checks the router's location and the
 * stored flags. The screens run inside a provider scope whose preferences, accounts backend,
 * database and router are replaced by objects the fixture holds. Flags and sign-in that a screen
 * should see at start must be set before open(), which builds the tree. A test may call open()
 * again; preferences and the signed-in account carry over, while router, scope and signal spy are
 * new.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/router_session.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/onboarding/presentation/welcome_guide_screen.h"
#include "platform/async/frame_hooks.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/page_view.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "host/window_geometry.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::onboarding {
namespace {

using platform::router::Route;
using platform::router::RouteState;
using platform::state::ProviderContainer;

// A router with the entry pages, inside a provider scope over the accounts fixture's backend.
class OnboardingTest : public ::dorv::test::ScreenTest {
 protected:
  // Builds a fresh router and scope around the page under test and returns once the UI has
  // settled. The same page factory serves /onboarding and /welcome, so the location alone decides
  // which route is exercised. Widget pointers taken before a second call are dead after it,
  // because replacing scope_ destroys the old tree.
  void open(const QString& location, std::function<QWidget*(const RouteState&)> page) {
    platform::router::RouterConfig config;
    config.initialLocation = location;
    // Destinations are plain labels, so a test can arrive at /login or /home without building
    // those screens.
    const auto stub = [](const QString& name) {
      return [name](const RouteState&) -> QWidget* {
        auto* w = new QLabel(name);
        w->setObjectName(name);
        return w;
      };
    };
    config.routes = {Route{"/onboarding", page}, Route{"/welcome", page}, Route{"/login", stub("login")},
                     Route{"/profile", stub("profile")}, Route{"/home", stub("home")}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    backend_.auth = auth_.get();
    // Handed over below through a shared_ptr that aliases an empty owner: it points at the
    // repository but never deletes it, so ownership stays with repository_.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The callback does nothing; the subscription is what matters, as it keeps the current user
    // listened to for as long as keep_ holds it.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
    scope_->resize(400, 780);
    scope_->show();
    // Attached before settling, so session changes made while the page starts up are counted. The
    // test of an already dismissed account depends on this.
    notices_ = std::make_unique<QSignalSpy>(scope_->container().read(core::routerSessionProvider).get(),
                                            &platform::router::RefreshListenable::changed);
    settleUi();
  }
  // Subscriptions are dropped before the scope that owns their container, and the scope goes while
  // the router, preferences and backend it was lent still exist.
  ~OnboardingTest() override {
    keep_.clear();
    scope_.reset();
  }
  // Searches all descendants of the scope and gives null when no widget has both the name and the
  // type. Where several share a name it returns just one of them, so such parts need a narrower
  // search.
  template <typename W>
  W* find(const char* name) {
    return scope_->findChild<W*>(QString::fromLatin1(name));
  }
  QString location() const { return router_->location(); }
  const l10n::AppLocalizations& l10n() { return core::l10nOf(scope_.get()); }

  // The scope's container holds raw pointers to prefs_ and backend_, so both are declared before
  // scope_ and therefore outlive it.
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
  std::unique_ptr<QSignalSpy> notices_;
};

QWidget* onboardingPage(const RouteState&) { return new OnboardingScreen; }

// Without a target the query is left out altogether. With one, its slashes are encoded, so /r/abc
// becomes %2Fr%2Fabc and stays a single parameter value.
TEST(OnboardingLoginLocationTest, KeepsFromPercentEncoded) {
  EXPECT_EQ(OnboardingScreen::loginLocation(std::nullopt), "/login");
  EXPECT_EQ(OnboardingScreen::loginLocation(QStringLiteral("/r/abc")), "/login?from=%2Fr%2Fabc");
}

TEST_F(OnboardingTest, FinishingGoesToLoginWithOrWithoutFrom) {
  struct Case {
    const char* name;
    QString start;
    const char* button;
    QString expected;
    // Empty means the parameter must be absent from the final route, not merely blank.
    std::optional<QString> from;
  };
  const Case cases[] = {
      {"skip without from", "/onboarding", "onboardingSkip", "/login", std::nullopt},
      {"skip with a short route link", "/onboarding?from=%2Fr%2Fabc", "onboardingSkip", "/login?from=%2Fr%2Fabc",
       "/r/abc"},
  };
  for (const Case& c : cases) {
    // Both cases share one fixture, so the flag left by the previous case is removed; otherwise
    // the check below would pass without this case having set it.
    prefs_.remove("onboarding_seen");
    settle();
    open(c.start, &onboardingPage);
    ASSERT_NE(find<QPushButton>(c.button), nullptr) << c.name;
    find<QPushButton>(c.button)->click();
    settleUi();
    EXPECT_EQ(prefs_.getBool("onboarding_seen"), true) << c.name;
    EXPECT_EQ(location(), c.expected) << c.name;
    // The location keeps the encoded text while the parameter is read decoded: %2Fr%2Fabc comes
    // back as /r/abc.
    EXPECT_EQ(router_->currentState().queryParameter("from"), c.from) << c.name;
  }
}

TEST_F(OnboardingTest, MainButtonNamesTheLastPageAlsoWhenSwipedTo) {
  open("/onboarding", &onboardingPage);
  auto* main = find<core::GradientButton>("onboardingMain");
  auto* screen = find<OnboardingScreen>("onboardingScreen");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->text(), l10n().onboardingNext());
  // The comma operators make one loop body: save an image of the current page, press the button,
  // settle. The image comes first because the third press leaves the screen.
  for (int i = 0; i < 3; ++i)
    test::renderToPng(screen, QStringLiteral("onboarding_page_%1").arg(i + 1), 400, 780), main->click(), settleUi();
  // Two presses of "next" went to page 3; the third one finished.
  EXPECT_EQ(location(), "/login");

  prefs_.remove("onboarding_seen");
  open("/onboarding", &onboardingPage);
  // Looked up again because the second open() destroyed the widgets found earlier.
  screen = find<OnboardingScreen>("onboardingScreen");
  main = find<core::GradientButton>("onboardingMain");
  // Pages count from zero, so 2 is the third and last. The label has to follow the page itself,
  // not the number of presses.
  find<platform::ui::PageView>("onboardingPages")->jumpToPage(2);  // as a swipe ends
  settleUi();
  EXPECT_EQ(screen->currentPage(), 2);
  EXPECT_EQ(main->text(), l10n().onboardingStart());
  main->click();
  settleUi();
  EXPECT_EQ(prefs_.getBool("onboarding_seen"), true);
  EXPECT_EQ(location(), "/login");
}

// At the window's minimum size every part of the first page is whole and apart from the others,
// in the language with the longest texts too.
TEST_F(OnboardingTest, EveryPartFitsWithoutOverlapAtTheSmallestWindow) {
  for (const char* language : {"en", "uk"}) {
    SCOPED_TRACE(language);
    // Stands before open() so that the screen is built while this language is in force, and ends
    // with the loop pass.
    const ::dorv::test::ScopedLanguage scoped(language);
    prefs_.remove("onboarding_seen");
    open("/onboarding", &onboardingPage);
    // open() shows the scope at 400 by 780, so the smaller size is applied afterwards and needs
    // its own settling.
    scope_->resize(host::kMinimumWindowWidth, host::kMinimumWindowHeight);
    settleUi();
    auto* screen = find<OnboardingScreen>("onboardingScreen");
    ASSERT_NE(screen, nullptr);
    test::renderToPng(scope_.get(), QStringLiteral("onboarding_minimum_%1").arg(language));
    const QRect window(QPoint(0, 0), scope_->size());
    QList<std::pair<QString, QRect>> parts;
    // The order matters: the badge is taken out by its index 2 further down, after which the title
    // has index 2.
    for (const char* name : {"onboardingLanguage", "onboardingSkip", "onboardingBadge", "onboardingTitle",
                             "onboardingDesc", "onboardingDots", "onboardingMain"}) {
      // The page's own parts from the page shown (its neighbour is built beside it, out of view).
      QWidget* within =
          QString(name).startsWith("onboarding") && QString(name).contains(QRegularExpression("Badge|Title|Desc"))
              ? scope_->findChild<QWidget*>("onboardingPage0")
              : scope_.get();
      ASSERT_NE(within, nullptr);
      // Names can occur more than once, so a visible widget is picked; if none is visible the
      // assertion below names the part.
      QWidget* part = nullptr;
      for (QWidget* w : within->findChildren<QWidget*>(name))
        if (w->isVisible()) part = w;
      ASSERT_NE(part, nullptr) << name;
      const QRect at(part->mapTo(scope_.get(), QPoint(0, 0)), part->size());
      EXPECT_TRUE(window.contains(at)) << name << " lies outside the window";
      parts.append({QString::fromLatin1(name), at});
    }
    // The badge's box holds its soft glow, which may reach under the title: its circle may not.
    const QRect badge = parts.takeAt(2).second;
    // The circle is taken to reach a quarter of the box's height below its centre. For a box with
    // top 100 and height 200 the centre is at 199 and the circle ends at 249, so a title starting
    // at 250 passes although the box runs on to 299.
    EXPECT_LT(badge.center().y() + badge.height() / 4, parts.at(2).second.top())
        << "the badge's circle reaches the title";
    // The badge has been removed from the list by now, so its glow cannot count as an overlap.
    // Parts that merely touch, sharing no pixel, pass.
    for (qsizetype i = 0; i < parts.size(); ++i)
      for (qsizetype j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(parts[i].second.intersects(parts[j].second))
            << parts[i].first.toStdString() << " overlaps " << parts[j].first.toStdString();
  }
}

// The first frame holds the page on show only; the page after it is built once that frame is drawn,
// ready for a swipe.
TEST_F(OnboardingTest, TheFirstFrameBuildsOnePageAndItsNeighbourFollows) {
  platform::async::ManualFrameHooks frames;
  // Declared after the manual hooks and so destroyed before them: the previous hooks are back in
  // place before these go away, even if an assertion ends the test early.
  struct Restore {
    platform::async::FrameHooks* previous;
    ~Restore() { platform::async::setFrameHooks(previous); }
  } restore{platform::async::setFrameHooks(&frames)};
  open("/onboarding", &onboardingPage);
  auto* pages = find<platform::ui::PageView>("onboardingPages");
  ASSERT_NE(pages, nullptr);
  EXPECT_NE(pages->pageWidget(0), nullptr);
  EXPECT_EQ(pages->pageWidget(1), nullptr);
  // Settling inside open() did not build the neighbour; ending the frame by hand does. It builds
  // page 1 only, and page 2 stays unbuilt.
  frames.endFrame();
  EXPECT_NE(pages->pageWidget(0), nullptr);
  EXPECT_NE(pages->pageWidget(1), nullptr);
  EXPECT_EQ(pages->pageWidget(2), nullptr);
}

// The flag tells whether the guide was opened from settings. With false it has a title and a
// checkbox and clears the pending flag; with true it has an app bar title and a close button.
QWidget* guideAfterSignIn(const RouteState&) { return new WelcomeGuideScreen(false); }
QWidget* guideFromSettings(const RouteState&) { return new WelcomeGuideScreen(true); }

TEST_F(OnboardingTest, GuideContinueClearsPendingAndTheTickDismissesForTheAccount) {
  const QString uid = signInAs("Ada", "ada@example.com");
  // The unticked pass must come first: the ticked one stores a dismissal on the account, and a
  // guide opened after that would stay in its checking state.
  for (const bool tick : {false, true}) {
    prefs_.setBool("welcome_pending", true);
    open("/welcome", &guideAfterSignIn);
    auto* guide = find<WelcomeGuideScreen>("welcomeGuideScreen");
    ASSERT_FALSE(guide->checking()) << "no dismissal on the account yet";
    ASSERT_NE(find<QCheckBox>("welcomeDontShow"), nullptr);
    ASSERT_NE(find<QLabel>("welcomeTitle"), nullptr);
    if (!tick) test::renderToPng(guide, QStringLiteral("welcome_guide"), 400, 1400);
    find<QCheckBox>("welcomeDontShow")->setChecked(tick);
    // Read after open(), which installs a new spy, so just the notices caused by the click are
    // compared.
    const int before = int(notices_->count());
    auto* main = find<core::GradientButton>("welcomeMain");
    main->click();
    settleUi();
    EXPECT_EQ(prefs_.getBool("welcome_pending"), false) << tick;
    // A flag that was never written counts as not dismissed, which is what the unticked pass
    // leaves behind.
    EXPECT_EQ(prefs_.getBool("welcome_dismissed").value_or(false), tick) << tick;
    EXPECT_GT(notices_->count(), before) << "the redirects run again";
    const auto account = serverDocument("userPrefs/" + uid);
    // A missing document also counts as not saved.
    const bool savedOnAccount = account && account->data.value("dismissed").toMap().value("welcome").toBool();
    EXPECT_EQ(savedOnAccount, tick) << tick;
  }
}

TEST_F(OnboardingTest, AccountThatDismissedTheGuideNeverSeesIt) {
  const QString uid = signInAs("Ada", "ada@example.com");
  // The dismissal exists on the account alone, with no local flag, as on a device where this user
  // is new. The guide has to learn it from there and copy it into the preferences.
  serverWrite(
      {platform::docdb::Write::set("userPrefs/" + uid, {{"dismissed", platform::docdb::Map{{"welcome", true}}}})});
  prefs_.setBool("welcome_pending", true);
  open("/welcome", &guideAfterSignIn);
  auto* guide = find<WelcomeGuideScreen>("welcomeGuideScreen");
  EXPECT_TRUE(guide->checking()) << "the loader stays";
  EXPECT_EQ(prefs_.getBool("welcome_dismissed"), true);
  EXPECT_EQ(prefs_.getBool("welcome_pending"), false);
  EXPECT_GE(notices_->count(), 1);
}

TEST_F(OnboardingTest, FromSettingsTheGuideIsAPlainPageThatChangesNoFlag) {
  const platform::device::PreferencesStore::Values before = {};
  // Here /home shows its stub label, since the page factory is bound to the entry routes only.
  // Pushing the guide on top gives its close button a page to return to.
  open("/home", &guideFromSettings);
  router_->push("/welcome");
  settleUi();
  auto* guide = find<WelcomeGuideScreen>("welcomeGuideScreen");
  ASSERT_NE(guide, nullptr);
  EXPECT_FALSE(guide->checking());
  EXPECT_EQ(find<QCheckBox>("welcomeDontShow"), nullptr);
  EXPECT_EQ(find<QLabel>("welcomeTitle"), nullptr);
  ASSERT_NE(find<QLabel>("welcomeAppBarTitle"), nullptr);
  EXPECT_EQ(find<QLabel>("welcomeAppBarTitle")->text(), l10n().welcomeHowItWorks());
  auto* main = find<core::GradientButton>("welcomeMain");
  EXPECT_EQ(main->text(), l10n().welcomeClose());
  test::renderToPng(guide, QStringLiteral("welcome_guide_from_settings"), 400, 900);
  main->click();
  settleUi();
  EXPECT_EQ(location(), "/home");
  // No flag was set beforehand, so an empty store proves that neither opening nor closing the
  // guide wrote one.
  EXPECT_TRUE(prefs_.keys().isEmpty());
}

TEST_F(OnboardingTest, BackDoesNothingOnTheGuideAfterSignIn) {
  // Starting from /home puts a page underneath, so the refused pop cannot be put down to an empty
  // stack.
  open("/home", &guideAfterSignIn);
  router_->push("/welcome");
  settleUi();
  EXPECT_FALSE(router_->pop());
  EXPECT_EQ(location(), "/welcome");
}

}  // namespace
}  // namespace dorv::onboarding
