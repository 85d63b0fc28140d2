// The meetups' part of the program's backend, added to the backend registry: the rules of the
// meetup collections, the photo upkeep and the storage rule of "invites/{uid}/".
#pragma once

namespace dorv::invites {

void registerInvitesBackend();

}  // namespace dorv::invites
