// The users feature's part of the backend: the rules of `users/{uid}`, `userCounters/{uid}`,
// `roles/{uid}` and `userPrefs/{uid}`, the search-keys trigger of the user documents, and the
// avatar folder users/{uid}/ of the file storage.
#pragma once

namespace dorv::users {

void registerUsersBackend();

}  // namespace dorv::users
