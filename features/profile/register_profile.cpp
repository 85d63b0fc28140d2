/*
 * Registers factories that build a new edit or profile screen on each call, under the names used
 * to look them up.
 */
#include "features/profile/register_profile.h"

#include "core/router/screen_registry.h"
#include "features/profile/presentation/screens/edit_profile_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"

namespace dorv::profile {

void registerProfile() {
  core::ScreenRegistry::add(QStringLiteral("EditProfileScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new EditProfileScreen; });
  core::ScreenRegistry::add(QStringLiteral("ProfileScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // A missing or non-numeric "initialTab" converts to 0, which selects the first tab.
    return new ProfileScreen(a.values.value(QStringLiteral("initialTab")).toInt());
  });
}

}  // namespace dorv::profile
