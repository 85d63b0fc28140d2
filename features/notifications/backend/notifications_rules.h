// Access to `users/{uid}/notifications`: the owner alone reads them, may set `read` to true and
// may delete one; only the backend creates them.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::notifications {

void addNotificationsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::notifications
