#pragma once

namespace dorv::friends {

// The friend link page and the friend QR sheet's content in the screen registry, and the friend
// codes' backend part.
void registerFriends();

}  // namespace dorv::friends
