#include "platform/backend/rules/userprefs_rules.h"

namespace dorv::platform::backend {

void addUserPrefsRules(AccessRules& rules) {
  // The account's dismissals and settings are nobody else's business: read by the owner alone.
  rules.allowRead(QStringLiteral("userPrefs/{uid}"), [](const ReadRequest& r) {
    return r.caller.signedIn() && r.caller.uid == r.params.value(QStringLiteral("uid"));
  });
  rules.allowWrite(QStringLiteral("userPrefs/{uid}"), [](const WriteRequest& r) {
    return r.caller.signedIn() && r.caller.uid == r.params.value(QStringLiteral("uid"));
  });
}

}  // namespace dorv::platform::backend
