#include "platform/backend/rules/userprefs_rules.h"

namespace dorv::platform::backend {

void addUserPrefsRules(AccessRules& rules) {
  rules.allowWrite(QStringLiteral("userPrefs/{uid}"), [](const WriteRequest& r) {
    return r.caller.signedIn() && r.caller.uid == r.params.value(QStringLiteral("uid"));
  });
}

}  // namespace dorv::platform::backend
