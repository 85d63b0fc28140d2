#pragma once

namespace dorv::invites {

// The meetups' backend part.
void registerInvites();

}  // namespace dorv::invites
