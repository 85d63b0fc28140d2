// The application root inside the session root: the router's pages on screen, and a sign-out that
// rebuilds everything and lands on the sign-in pages.
#include <gtest/gtest.h>

#include "core/app/dorv_app.h"
#include "core/localization/app_strings.h"
#include "core/session/session_root.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/image_picker.h"
#include "tests/support/instant_transitions.h"
#include "tests/core/app/shell_fixture.h"

namespace dorv::core::test {
namespace {

// Looks through two levels: the top page of the application's navigator leads to the router, whose
// current navigator holds the visible page. A placeholder page reports the screen it stands for,
// another page its object name. A missing application, navigator, router or page gives an empty
// string, so a comparison fails instead of crashing.
QString screenOf(DorvApp* app) {
  if (!app || !app->navigator()) return {};
  platform::router::Router* router = platform::router::Router::of(app->navigator()->topPage());
  QWidget* top = router ? router->currentNavigator()->topPage() : nullptr;
  if (auto* p = dynamic_cast<PlaceholderScreen*>(top)) return p->screen();
  return top ? top->objectName() : QString();
}

TEST(DorvAppTest, ShowsTheRouterAndStartsOverAfterSignOut) {
  MemoryPreferencesStore store(settledPrefs());
  AuthSession auth(true);
  auth.setUser(AppUser{"u1", "Climber"});
  AuthStateNotifier::setSource(&auth);
  platform::device::FakeAppLifecycle lifecycle;
  {
    // The inner block destroys the session root before the auth source is detached below. The
    // store, auth session and lifecycle are declared outside it because the options hold only
    // pointers to them.
    SessionRoot::Options options;
    options.store = &store;
    options.auth = &auth;
    options.lifecycle = &lifecycle;
    // A factory and not a finished widget, because the session root needs a new application each
    // time it rebuilds.
    options.child = [] { return new DorvApp; };
    options.overrides = {::dorv::test::instantTransitions()};
    SessionRoot root(std::move(options));
    root.resize(400, 700);
    root.show();
    processEvents();
    auto* app = dynamic_cast<DorvApp*>(root.applicationView());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(screenOf(app), "HomeScreen");
    EXPECT_EQ(AppStrings::current().localeName(), AppStrings::locale().languageCode());

    // QPointer turns null when the widget is deleted, so the old application can be checked
    // without touching freed memory.
    QPointer<DorvApp> before = app;
    auth.setUser(std::nullopt);
    // Lets the rebuild finish; only then is the old application gone and the new one available
    // from the root.
    processEvents();
    EXPECT_TRUE(before.isNull()) << "the signed-in user's screens are gone";
    EXPECT_EQ(root.generation(), 1);
    EXPECT_EQ(screenOf(dynamic_cast<DorvApp*>(root.applicationView())), "LoginScreen");
  }
  AuthStateNotifier::setSource(nullptr);
}

// The platform's file dialog takes its title from the catalogue of the language in use.
TEST(DorvAppTest, TheFileDialogsTitleIsInTheLanguageInUse) {
  // The title is static and outlives a test, so it is cleared first; otherwise one set by an
  // earlier application could satisfy the checks.
  platform::device::FileDialogImagePicker::setDialogTitle(QString());
  MemoryPreferencesStore store(settledPrefs());
  AuthSession auth(true);
  auth.setUser(AppUser{"u1", "Climber"});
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
    root.resize(400, 700);
    root.show();
    processEvents();
    ASSERT_NE(dynamic_cast<DorvApp*>(root.applicationView()), nullptr);
    EXPECT_EQ(platform::device::FileDialogImagePicker::dialogTitle(), AppStrings::current().chooseFromGallery());
    // Guards the comparison above, which two empty texts would pass as well.
    EXPECT_FALSE(platform::device::FileDialogImagePicker::dialogTitle().isEmpty());
  }
  AuthStateNotifier::setSource(nullptr);
}

}  // namespace
}  // namespace dorv::core::test
