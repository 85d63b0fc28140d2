// The backend's answer to a friend-code request, once, in the commit that made it: "self" for the
// owner's own code; "invalid" when the owner has no account, no code or another code (compared in
// constant time); "banned" when either of the two blocked the other; else "ok", with both follows
// written, the scanner recorded as the owner's last friend in `friendCodes/{ownerId}`, and the
// owner's name and photo in the answer.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::friends {

void addFriendsTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::friends
