// The whole program over the shared accounts fixture, as start-up builds it: the program's
// registrations, the session root with the application root (route table, main shell, desktop
// frame), the process's accounts handles pointing at the fixture's authentication client and
// database, instant page transitions, and the fake scheduler. A test signs in, opens a window of
// a given width at a location and acts on it as a user would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/localization/app_strings.h"
#include "core/router/app_router.h"
#include "core/session/session_root.h"
#include "core/widgets/interaction.h"
#include "features/auth/accounts_backend.h"
#include "features/map/data/tile_images.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/http_client.h"
#include "platform/device/preferences_store.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/settle.h"

namespace dorv::test {

class ProgramTest : public auth::test::AccountsTest {
 protected:
  ProgramTest() {
    app::registerProgram();
    auth::AccountsBackend& handles = auth::AccountsBackend::process();
    previousHandles_ = handles;
    handles.auth = auth_.get();
    handles.db = db_.get();
    previousTransitions_ = platform::router::TransitionControl::shared()->mode();
    platform::router::TransitionControl::shared()->setMode(platform::router::TransitionControl::Mode::Instant);
    // Maps draw from tiles that answer at once that there are none.
    auto http = std::make_unique<platform::device::FakeHttpClient>();
    http->handler = [](const platform::device::HttpRequest&) { return platform::device::HttpResponse{404, {}, {}}; };
    tiles_ = std::make_unique<map::TileImages>(std::move(http), nullptr);
  }
  ~ProgramTest() override {
    platform::router::TransitionControl::shared()->setMode(previousTransitions_);
    core::AuthStateNotifier::setSource(nullptr);
    core::AppStrings::update(std::nullopt);
    auth::AccountsBackend::process() = previousHandles_;
  }
  // Animations run to their end, then events, due fake timers and pending deletions, until nothing
  // is left to do now.
  void settleAll() {
    for (int i = 0; i < 2; ++i) {
      clock_.advance(1000);
      settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true});
    }
  }

  // What the program's sessions get in place of this desktop's services.
  std::vector<platform::state::Override> deviceOverrides() const {
    return {map::tileImagesProvider.overrideWithValue(tiles_.get())};
  }

  auth::AccountsBackend previousHandles_;
  platform::router::TransitionControl::Mode previousTransitions_{};
  std::unique_ptr<map::TileImages> tiles_;
  platform::ui::ManualAnimationClock clock_;
};

// The program's window: the session root with the application root, in the language and theme
// stored as the user chose, following the fixture's sign-in state.
struct ProgramWindow {
  ProgramWindow(const QString& location, int width, std::function<void()> settleAll,
                std::vector<platform::state::Override> overrides, const QString& language = "en", bool dark = false)
      : store(platform::device::MemoryPreferencesStore::Values{{"onboarding_seen", true},
                                                               {"analytics_consent_v1", true},
                                                               {"app_locale", language},
                                                               {"dorv_theme_mode", dark ? "dark" : "light"}}),
        auth(false),
        settle(std::move(settleAll)) {
    auth.follow(*auth::AccountsBackend::process().auth);
    core::AuthStateNotifier::setSource(&auth);
    core::SessionRoot::Options options;
    options.store = &store;
    options.auth = &auth;
    options.lifecycle = &lifecycle;
    options.child = [] { return new core::DorvApp; };
    options.overrides = std::move(overrides);
    root = std::make_unique<core::SessionRoot>(std::move(options));
    root->resize(width, 860);
    root->show();
    settle();
    router()->go(location);
    settle();
  }
  ~ProgramWindow() {
    root.reset();
    settle();
  }
  platform::router::Router* router() const { return root->container().read(core::routerProvider).get(); }
  platform::state::ProviderContainer& container() const { return root->container(); }
  QWidget* topPage() const { return router()->rootNavigator()->topPage(); }
  void resize(int width) {
    root->resize(width, root->height());
    settle();
  }
  // The visible widget of that name and type, or null.
  template <typename W = QWidget>
  W* find(const QString& name) const {
    for (W* w : root->window()->findChildren<W*>(name))
      if (w->isVisible()) return w;
    for (QWidget* window : QApplication::topLevelWidgets())
      for (W* w : window->findChildren<W*>(name))
        if (w->isVisible()) return w;
    return nullptr;
  }
  // A button is clicked; any other target is tapped in its middle. False when none is shown.
  bool press(const QString& name) const {
    QWidget* target = find(name);
    if (!target) return false;
    // A person's taps are further apart than the guard against double taps.
    core::TapGuard::reset();
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
      button->click();
    } else {
      // On what lies under the middle, as a mouse would; unhandled, the click goes up to the parents.
      const QPoint middle = target->rect().center();
      QWidget* hit = target->childAt(middle);
      if (!hit) hit = target;
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(target, middle));
    }
    settle();
    return true;
  }

  platform::device::MemoryPreferencesStore store;
  core::AuthSession auth;
  std::function<void()> settle;
  platform::device::FakeAppLifecycle lifecycle;
  std::unique_ptr<core::SessionRoot> root;
};

}  // namespace dorv::test
