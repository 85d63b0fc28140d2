/*
 * Hands the screen registry one factory per screen name, so registering builds no widget; each
 * factory call makes a new one without a parent, which its caller must take over. The backend part
 * is registered first and the user lookup last.
 */
#include "features/users/register_users.h"

#include "core/router/screen_registry.h"
#include "features/users/backend/users_backend.h"
#include "features/users/presentation/blocked_users_screen.h"
#include "features/users/presentation/user_lookup_binding.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "features/users/presentation/users_screen.h"

namespace dorv::users {

void registerUsers() {
  registerUsersBackend();
  core::ScreenRegistry::add(QStringLiteral("UsersScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new UsersScreen; });
  core::ScreenRegistry::add(QStringLiteral("UserProfileScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // Without a "userId" the screen gets an empty string, and without an "initialTab" it gets tab
    // 0.
    return new UserProfileScreen(a.values.value(QStringLiteral("userId")).toString(),
                                 a.values.value(QStringLiteral("initialTab"), 0).toInt());
  });
  core::ScreenRegistry::add(QStringLiteral("BlockedUsersScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new BlockedUsersScreen; });
  // Avatars and author chips everywhere show the users of these screens.
  registerUserLookup();
}

}  // namespace dorv::users
