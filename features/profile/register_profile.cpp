#include "features/profile/register_profile.h"

#include "core/router/screen_registry.h"
#include "features/profile/presentation/pages/edit_profile_screen.h"

namespace dorv::profile {

void registerProfile() {
  core::ScreenRegistry::add(QStringLiteral("EditProfileScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new EditProfileScreen; });
}

}  // namespace dorv::profile
