// A provider container set up as the session root sets it up (the preferences override), with a
// sign-in state of the test's own and the router's transitions switched off.
#pragma once

#include <QCoreApplication>

#include <memory>

#include "core/auth/auth_state.h"
#include "core/analytics/analytics.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/navigation/app_recovery.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/preferences_store.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/navigator.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/support/instant_transitions.h"
#include "tests/support/settle.h"

namespace dorv::core::test {

using platform::device::MemoryPreferencesStore;
using platform::state::Override;
using platform::state::ProviderContainer;

// The preference flags of a user for whom nothing is pending.
inline MemoryPreferencesStore::Values settledPrefs() {
  return {{"onboarding_seen", true}, {"analytics_consent_v1", true}};
}

inline void processEvents() { dorv::test::settleUntilIdle({}); }

class ShellFixture {
 public:
  explicit ShellFixture(MemoryPreferencesStore::Values prefs = settledPrefs(), bool signedIn = true,
                        std::vector<Override> extra = {})
      : store(std::move(prefs)), auth(true) {
    if (signedIn) auth.setUser(AppUser{"u1", "Climber"});
    AuthStateNotifier::setSource(&auth);
    std::vector<Override> overrides{sharedPreferencesProvider.overrideWithValue(static_cast<PreferencesStore*>(&store)),
                                    ::dorv::test::instantTransitions()};
    for (auto& o : extra) overrides.push_back(std::move(o));
    scope = std::make_unique<platform::state::ProviderScope>(std::make_unique<ProviderContainer>(std::move(overrides)));
    scope->resize(400, 700);
    container = &scope->container();
    // The pages read their providers through the scope above them, as under the application root.
    scope->setChild(container->read(routerProvider)->rootNavigator());
  }
  ~ShellFixture() {
    scope.reset();
    AuthStateNotifier::setSource(nullptr);
  }

  platform::router::Router& router() { return *container->read(routerProvider); }
  QWidget* topPage() { return router().currentNavigator()->topPage(); }
  // The placeholder of the screen on top, or null when another widget is on top.
  PlaceholderScreen* placeholder() { return dynamic_cast<PlaceholderScreen*>(topPage()); }
  QString topScreen() {
    if (auto* p = placeholder()) return p->screen();
    return topPage() ? topPage()->objectName() : QString();
  }

  MemoryPreferencesStore store;
  AuthSession auth;
  std::unique_ptr<platform::state::ProviderScope> scope;
  ProviderContainer* container = nullptr;
};

}  // namespace dorv::core::test
