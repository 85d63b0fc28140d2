#include "features/invites/register_invites.h"

#include "features/invites/backend/invites_backend.h"

namespace dorv::invites {

void registerInvites() { registerInvitesBackend(); }

}  // namespace dorv::invites
