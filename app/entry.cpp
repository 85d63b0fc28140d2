// The exported entry point of the application library, called once by the host's engine.
#include <QtGlobal>

#include "core/app/app_main.h"
#include "core/backend/register_core_backend.h"
#include "features/auth/register_auth.h"
#include "features/home/register_home.h"
#include "features/moderation/register_moderation.h"
#include "features/onboarding/register_onboarding.h"
#include "features/roles/register_roles.h"
#include "features/users/register_users.h"
#include "platform/engine/engine_api.h"

extern "C" Q_DECL_EXPORT int dorv_app_main(dorv::platform::engine::EngineContext* context) {
  if (!context) return 1;
  // The features' screens and backend parts join the route table and the backend registry before
  // the router and the embedded backend are made.
  dorv::core::registerCoreBackend();
  dorv::home::registerHome();
  dorv::auth::registerAuth();
  dorv::roles::registerRoles();
  dorv::moderation::registerModeration();
  dorv::onboarding::registerOnboarding();
  dorv::users::registerUsers();
  return dorv::core::appMain(*context);
}
