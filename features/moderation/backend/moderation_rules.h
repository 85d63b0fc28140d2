// Access rules of blocks and reports.
//
// `reports/{id}`: created by a signed-in user as its `reporterUid`, with the target's type and
// path, a reason of at most 500 characters and the server's time, in the same batch as the
// user's "report" rate-limit stamp; never read, changed or deleted by a client.
// `blockIndex/{blocked}__{blocker}`: written and deleted only by its blocker, who must be the
// caller and the second half of the id; read only by the caller as its `blocked` or `blocker`.
// `users/{uid}/blocks/{blocked}`: its owner's alone.
#pragma once

#include "platform/backend/access_rules.h"

namespace dorv::moderation {

void addModerationRules(platform::backend::AccessRules& rules);

}  // namespace dorv::moderation
