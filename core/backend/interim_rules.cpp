#include "core/backend/interim_rules.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::core {

using namespace dorv::platform;

// Nothing left: every collection read or written so far has rules of its own.
void addInterimAccessRules(backend::AccessRules&) {}

void addInterimStorageRules(backend::files::StorageRules& rules) {
  // community (feedback): feedback photos below feedback/{uid}/.
  rules.allowWrite(QStringLiteral("feedback"), backend::files::StorageRules::ownFolder());
}

}  // namespace dorv::core
