// The window opens on the first screen: the start-up sequence's wait ends when the router leaves
// the splash page under the real application root, once, and never on the splash page itself.
#include <gtest/gtest.h>

#include "core/app/dorv_app.h"
#include "core/app/first_screen.h"
#include "core/session/session_root.h"
#include "core/widgets/adaptive.h"
#include "platform/device/app_lifecycle.h"
#include "tests/support/instant_transitions.h"
#include "tests/core/app/shell_fixture.h"

namespace dorv::core::test {
namespace {

TEST(FirstScreenTest, OnlyTheSplashPageStandsIn) {
  struct Case {
    const char* location;
    bool standIn;
  };
  const Case cases[] = {
      {"/splash", true},          {"/splash?from=%2Fhome", true}, {"", true},
      {"/onboarding", false},     {"/login?from=%2Fhome", false}, {"/home", false},
      {"/walls/w1?tag=x", false}, {"/not-found", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstScreen::isStandIn(c.location), c.standIn) << c.location;
}

TEST(FirstScreenTest, ReleasedOnceWhenTheRouterLeavesTheSplashPage) {
  struct Case {
    const char* name;
    bool resolvedAtStart;  // the sign-in state is known before the application root is built
    bool signedIn;
    MemoryPreferencesStore::Values prefs;
    const char* screen;  // the first screen
  };
  const Case cases[] = {
      {"first run, session known", true, false, {}, "OnboardingScreen"},
      {"first run, session resolved later", false, false, {}, "OnboardingScreen"},
      {"signed out after onboarding, resolved later", false, false, {{"onboarding_seen", true}}, "LoginScreen"},
      {"signed in, nothing pending", true, true, settledPrefs(), "HomeScreen"},
      {"signed in, resolved later", false, true, settledPrefs(), "HomeScreen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferencesStore store(c.prefs);
    AuthSession auth(c.resolvedAtStart);
    if (c.resolvedAtStart && c.signedIn) auth.setUser(AppUser{"u1", "Climber"});
    AuthStateNotifier::setSource(&auth);
    platform::device::FakeAppLifecycle lifecycle;
    int released = 0;
    QString screenAtRelease;
    {
      SessionRoot::Options options;
      options.store = &store;
      options.auth = &auth;
      options.lifecycle = &lifecycle;
      options.child = [] { return new DorvApp; };
      options.overrides = {::dorv::test::instantTransitions()};
      // Set before the root exists: the application root may reach its first location at once.
      SessionRoot* shown = nullptr;
      FirstScreen::expect([&] {
        ++released;
        auto* app = shown ? dynamic_cast<DorvApp*>(shown->applicationView()) : nullptr;
        platform::router::Router* router =
            app && app->navigator() ? platform::router::Router::of(app->navigator()->topPage()) : nullptr;
        QWidget* top = router ? router->currentNavigator()->topPage() : nullptr;
        if (auto* p = dynamic_cast<PlaceholderScreen*>(top))
          screenAtRelease = p->screen();
        else if (top)
          screenAtRelease = top->objectName();
      });
      SessionRoot root(std::move(options));
      shown = &root;
      root.resize(400, 700);
      root.show();
      processEvents();
      if (!c.resolvedAtStart) {
        EXPECT_EQ(released, 0) << "the splash page is no first screen";
        EXPECT_TRUE(FirstScreen::pending());
        auth.setUser(c.signedIn ? std::optional<AppUser>(AppUser{"u1", "Climber"}) : std::nullopt);
        processEvents();
      }
      EXPECT_EQ(released, 1);
      EXPECT_EQ(screenAtRelease, c.screen);
      EXPECT_FALSE(FirstScreen::pending());
      // Later navigation changes nothing.
      auth.setUser(c.signedIn ? std::nullopt : std::optional<AppUser>(AppUser{"u2", "Other"}));
      processEvents();
      EXPECT_EQ(released, 1);
    }
    AuthStateNotifier::setSource(nullptr);
  }
}

// Behind the onboarding and the sign-in page nothing of the main shell is made: neither its frame
// nor the navigation rail beside it, not even in a wide window.
TEST(FirstScreenTest, TheEntryPagesBuildNothingOfTheMainShell) {
  int shells = 0, rails = 0;
  struct Restore {
    ~Restore() {
      ScreenRegistry::setMainShellFactory({});
      WebFrame::setRailFactory({});
    }
  } restore;
  ScreenRegistry::setMainShellFactory([&](platform::router::NavigationShell* shell) -> QWidget* {
    ++shells;
    auto* frame = new QWidget;
    shell->setParent(frame);
    return frame;
  });
  WebFrame::setRailFactory([&]() -> QWidget* {
    ++rails;
    return new QWidget;
  });
  struct Case {
    const char* name;
    MemoryPreferencesStore::Values prefs;
    const char* screen;
  };
  const Case cases[] = {{"first run", {}, "OnboardingScreen"},
                        {"onboarding seen", {{"onboarding_seen", true}}, "LoginScreen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferencesStore store(c.prefs);
    AuthSession auth(true);
    AuthStateNotifier::setSource(&auth);
    platform::device::FakeAppLifecycle lifecycle;
    {
      SessionRoot::Options options;
      options.store = &store;
      options.auth = &auth;
      options.lifecycle = &lifecycle;
      options.child = [] { return new DorvApp; };
      options.overrides = {::dorv::test::instantTransitions()};
      SessionRoot root(std::move(options));
      root.resize(1360, 860);
      root.show();
      processEvents();
      auto* app = dynamic_cast<DorvApp*>(root.applicationView());
      ASSERT_NE(app, nullptr);
      platform::router::Router* router = platform::router::Router::of(app->navigator()->topPage());
      ASSERT_NE(router, nullptr);
      auto* page = dynamic_cast<PlaceholderScreen*>(router->currentNavigator()->topPage());
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->screen(), c.screen);
    }
    AuthStateNotifier::setSource(nullptr);
  }
  EXPECT_EQ(shells, 0);
  EXPECT_EQ(rails, 0);

  // The rail comes with the shell's navigation, once, in a frame wide enough to show it.
  DesktopFrame narrow;
  narrow.resize(600, 800);
  narrow.setShellNavPresent(true);
  EXPECT_EQ(rails, 0) << "a narrow frame shows no rail";
  DesktopFrame wide;
  wide.resize(1360, 860);
  EXPECT_EQ(rails, 0);
  wide.setShellNavPresent(true);
  EXPECT_EQ(rails, 1);
  ASSERT_NE(wide.rail(), nullptr);
  EXPECT_EQ(wide.railWidth(), WebFrame::kRailWidth);
  wide.setShellNavPresent(false);
  wide.setShellNavPresent(true);
  EXPECT_EQ(rails, 1) << "the rail is kept";
}

TEST(FirstScreenTest, ReleaseShowsWhatIsThereAndRunsTheWaitOnce) {
  int released = 0;
  FirstScreen::expect([&] { ++released; });
  FirstScreen::noteLocation("/splash?from=%2Fhome");
  EXPECT_EQ(released, 0);
  FirstScreen::release();
  FirstScreen::release();
  FirstScreen::noteLocation("/home");
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(FirstScreen::pending());
}

}  // namespace
}  // namespace dorv::core::test
