#pragma once

namespace dorv::notifications {

// The notifications' screens in the screen registry and their backend part.
void registerNotifications();

}  // namespace dorv::notifications
