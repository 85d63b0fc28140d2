// Access rules of the users' preferences documents `userPrefs/{uid}` (display settings, account
// dismissals and the settings of other screens): only the owner reads and writes their own
// document.
#pragma once

#include "platform/backend/access_rules.h"

namespace dorv::users {

void addUserPrefsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::users
