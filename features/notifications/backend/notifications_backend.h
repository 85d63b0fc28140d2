// The notifications' part of the program's backend, added to the backend registry.
#pragma once

namespace dorv::notifications {

void registerNotificationsBackend();

}  // namespace dorv::notifications
