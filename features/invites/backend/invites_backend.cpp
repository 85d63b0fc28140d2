#include "features/invites/backend/invites_backend.h"

#include "features/invites/backend/invites_rules.h"
#include "features/invites/backend/invites_triggers.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::invites {

namespace {

// Meetup photos below invites/{uid}/ are written by that user only; every signed-in user reads them.
void addInvitesStorageRules(platform::backend::files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("invites"), platform::backend::files::StorageRules::ownFolder());
}

}  // namespace

void registerInvitesBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("invites"),
                                          {&addInvitesRules, &addInvitesTriggers, &addInvitesStorageRules});
}

}  // namespace dorv::invites
