// The friend codes' part of the program's backend, added to the backend registry.
#pragma once

namespace dorv::friends {

void registerFriendsBackend();

}  // namespace dorv::friends
