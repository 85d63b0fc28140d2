// Backend triggers of the user documents: `searchKeys` of `users/{uid}` kept as the search words
// of the display name (every beginning of 2 to 12 characters of each folded word), so that the
// people search finds a user by the array membership of its longest query word. The creation
// counts `userCounters/{uid}` hold across a client's delete: it moves them to the backend's own
// `counterArchive/{uid}` (in the same transaction), and counters made again later (by the client's
// first sign-in bootstrap or by a counting trigger) take back the counts of the windows still
// open, so that deleting and remaking the counters never resets a creation limit.
#pragma once

#include <QString>
#include <QStringList>

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::users {

// The search keys of a display name, sorted, without repeats.
QStringList peopleSearchKeysOf(const QString& displayName);

void addUsersTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::users
