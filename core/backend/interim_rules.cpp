#include "core/backend/interim_rules.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"

namespace dorv::core {

using namespace dorv::platform;

void addInterimAccessRules(backend::AccessRules& rules) {
  // community (notifications): the sub-collections of a user are the owner's.
  rules.allowReadCollection(QStringLiteral("users/{uid}/{sub}"), &isOwner);
  rules.allowWrite(QStringLiteral("users/{uid}/{sub}/{id}"),
                   [](const backend::WriteRequest& r) { return isOwner(r.caller, r.params); });
}

}  // namespace dorv::core
