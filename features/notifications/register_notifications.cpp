/*
 * Registers the notifications feature in one call: its backend part first, then a factory for each
 * of its two screens under the screen's name.
 */
#include "features/notifications/register_notifications.h"

#include "core/router/screen_registry.h"
#include "features/notifications/backend/notifications_backend.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/notifications/presentation/notifications_screen.h"

namespace dorv::notifications {

void registerNotifications() {
  registerNotificationsBackend();
  // The registry gets a factory, not a screen: running it makes a new widget without a parent.
  core::ScreenRegistry::add(QStringLiteral("NotificationsScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new NotificationsScreen; });
  core::ScreenRegistry::add(QStringLiteral("NotificationSettingsScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new NotificationSettingsScreen; });
}

}  // namespace dorv::notifications
