/*
 * Adds one part named "notifications" to the backend registry, carrying the two functions that
 * install the access rules and the triggers for notifications; the function here only hands them
 * over.
 */
#include "features/notifications/backend/notifications_backend.h"

#include "features/notifications/backend/notifications_rules.h"
#include "features/notifications/backend/notifications_triggers.h"
#include "platform/backend/backend_registry.h"

namespace dorv::notifications {

void registerNotificationsBackend() {
  platform::backend::BackendRegistry::Part part;
  part.accessRules = &addNotificationsRules;
  part.triggers = &addNotificationsTriggers;
  platform::backend::BackendRegistry::add(QStringLiteral("notifications"), std::move(part));
}

}  // namespace dorv::notifications
