// Backend triggers of the user documents: `searchKeys` of `users/{uid}` kept as the search words
// of the display name (every beginning of 2 to 12 characters of each folded word), so that the
// people search finds a user by the array membership of its longest query word.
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
