// The backend's upkeep of meetup photos: a photo in "invites/{ownerId}/" goes once no meetup refers
// to it any more (its meetup took another photo, dropped it, or was deleted).
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::invites {

void addInvitesTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::invites
