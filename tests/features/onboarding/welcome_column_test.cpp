// The welcome guide in a wide window: its checkbox and button stand in the guide's column, not
// across the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/onboarding/presentation/welcome_guide_screen.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/render.h"

namespace dorv::onboarding {
namespace {

using platform::router::Route;
using platform::router::RouteState;

// Shows the guide in a window of a chosen width, with animation time moved by hand so that the
// layout is measured at rest.
class WelcomeColumnTest : public auth::test::AccountsTest {
 protected:
  // Subscriptions end before the container they listen to is destroyed along with the scope.
  ~WelcomeColumnTest() override {
    keep_.clear();
    scope_.reset();
  }
  // Sign-in and preference flags must be in place before this call, as the guide reads them while
  // it starts.
  void open(int width) {
    platform::router::RouterConfig config;
    config.initialLocation = "/welcome";
    config.routes = {Route{"/welcome", [](const RouteState&) -> QWidget* { return new WelcomeGuideScreen(false); }},
                     Route{"/home", [](const RouteState&) -> QWidget* { return new QLabel("home"); }}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    backend_.auth = auth_.get();
    // Lent without ownership: the shared_ptr below has an empty owner, so the fixture's
    // repository_ remains responsible for deletion.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
    scope_->resize(width, 800);
    scope_->show();
    // Advances the clock by 2400 in three steps, settling after each so that work set off by one
    // step is handled before time moves on.
    for (int i = 0; i < 3; ++i) {
      clock_.advance(800);
      settle();
    }
  }

  // Declared first so that it is destroyed after the scope and the widgets in it.
  platform::ui::ManualAnimationClock clock_;
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

// Uses the title as the measure of the column and compares the other parts with it.
TEST_F(WelcomeColumnTest, TheCheckboxAndTheButtonStandInTheGuidesColumn) {
  signInAs("Ada", "ada@example.com");
  prefs_.setBool("welcome_pending", true);
  // More than twice the column's width of 600, so a button stretched across the window could not
  // be mistaken for one that fits the column.
  open(1360);
  auto* guide = scope_->findChild<WelcomeGuideScreen*>("welcomeGuideScreen");
  ASSERT_NE(guide, nullptr);
  // This account has no stored dismissal, so the guide must show its content; while checking there
  // would be nothing to measure.
  ASSERT_FALSE(guide->checking());
  auto* title = scope_->findChild<QLabel*>("welcomeTitle");
  auto* tick = scope_->findChild<QCheckBox*>("welcomeDontShow");
  auto* button = scope_->findChild<core::GradientButton*>("welcomeMain");
  ASSERT_TRUE(title && tick && button);
  // Positions are mapped into the guide's coordinates because a widget's own x is relative to its
  // parent, and the parents may differ.
  const int columnLeft = title->mapTo(guide, QPoint(0, 0)).x();
  const int columnWidth = title->width();
  EXPECT_EQ(columnWidth, 600);
  EXPECT_EQ(button->mapTo(guide, QPoint(0, 0)).x(), columnLeft);
  EXPECT_EQ(button->width(), columnWidth);
  // Only the left edge is compared; the checkbox's width is left open.
  EXPECT_EQ(tick->mapTo(guide, QPoint(0, 0)).x(), columnLeft);
  // The comparisons above do not stop the test when they fail, so the image is still written to
  // show what went wrong.
  dorv::test::renderToPng(scope_.get(), "welcome_guide_1360");
}

}  // namespace
}  // namespace dorv::onboarding
