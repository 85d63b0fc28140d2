// The exported entry point of the application library, called once by the host's engine.
#include <QtGlobal>

#include "core/app/app_main.h"
#include "features/auth/register_accounts.h"
#include "features/home/presentation/register_main_shell.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/onboarding/presentation/register_onboarding.h"
#include "features/roles/presentation/role_providers.h"
#include "features/users/presentation/register_user_screens.h"
#include "platform/engine/engine_api.h"

extern "C" Q_DECL_EXPORT int dorv_app_main(dorv::platform::engine::EngineContext* context) {
  if (!context) return 1;
  // The features' screens join the route table before the router is made.
  dorv::home::registerMainShell();
  dorv::auth::registerAccounts();
  dorv::roles::registerRoles();
  dorv::moderation::registerModeration();
  dorv::onboarding::registerOnboarding();
  dorv::users::registerUserScreens();
  return dorv::core::appMain(*context);
}
