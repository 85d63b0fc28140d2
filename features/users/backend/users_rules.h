// Access rules of the user documents: `users/{uid}` read by every signed-in user and written only by
// its owner, never in the fields the backend keeps (supporter tier, badges, search keys);
// `userCounters/{uid}` read by its owner, created by it once with both counts 0 and both window
// starts the server's time, deleted by it and never updated by a client (backend triggers count);
// `roles` read-only. `userPrefs/{uid}` has its rules in userprefs_rules.h.
//
// These rules are meant for a store whose rules do not also grant AccessRules::defaults()'
// owner-writes-anything rule for `users/{uid}`: a request is allowed when any rule allows it.
#pragma once

#include <QStringList>

#include "platform/backend/access_rules.h"

namespace dorv::users {

// The fields of `users/{uid}` that only the backend writes.
const QStringList& userBackendOnlyFields();

void addUsersRules(platform::backend::AccessRules& rules);

}  // namespace dorv::users
