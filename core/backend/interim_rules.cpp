#include "core/backend/interim_rules.h"

#include "platform/backend/files/storage_rules.h"

namespace dorv::core {

using namespace dorv::platform;

void addInterimStorageRules(backend::files::StorageRules& rules) {
  // community (feedback): feedback photos below feedback/{uid}/.
  rules.allowWrite(QStringLiteral("feedback"), backend::files::StorageRules::ownFolder());
}

}  // namespace dorv::core
