/*
 * Ties two screen names to factory functions, each of which makes a new page without a parent when
 * it is called.
 */
#include "features/onboarding/register_onboarding.h"

#include "core/router/screen_registry.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/onboarding/presentation/welcome_guide_screen.h"

namespace dorv::onboarding {

void registerOnboarding() {
  core::ScreenRegistry::add(QStringLiteral("OnboardingScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new OnboardingScreen; });
  // Without a "fromSettings" argument toBool() gives false, so the guide opens as it does after a
  // sign-in.
  core::ScreenRegistry::add(QStringLiteral("WelcomeGuideScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new WelcomeGuideScreen(a.values.value(QStringLiteral("fromSettings")).toBool());
  });
}

}  // namespace dorv::onboarding
