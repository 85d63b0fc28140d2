// The access rules of the friend codes and their requests. `friendCodes/{uid}` is read and
// written by its owner alone: the code and the time it was made; the notice of the last friend is
// the backend's, which the owner's write may drop but never sets. `friendScans/{scannerId}_{ownerId}`
// is made by the scanner under the id that names them first, with the owner, the code and the
// server's time only; the answer (status, owner's name and photo) is the backend's. The scanner
// alone reads and deletes it.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::friends {

void addFriendsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::friends
