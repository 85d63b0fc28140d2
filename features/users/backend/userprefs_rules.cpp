#include "features/users/backend/userprefs_rules.h"

#include "core/backend/rule_helpers.h"

namespace dorv::users {

void addUserPrefsRules(platform::backend::AccessRules& rules) {
  // The account's dismissals and settings are nobody else's business: read by the owner alone.
  rules.allowRead(QStringLiteral("userPrefs/{uid}"),
                  [](const platform::backend::ReadRequest& r) { return core::isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("userPrefs/{uid}"),
                   [](const platform::backend::WriteRequest& r) { return core::isOwner(r.caller, r.params); });
}

}  // namespace dorv::users
