// The backend's triggers that write notifications: a new follower, a meetup of someone followed,
// a new route (to its co-authors, the wall's creator, the creator's followers and those who pinned
// the wall), a comment on a route (to its creator and its earlier commenters) and a route added
// to someone's favourites.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::notifications {

void addNotificationsTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::notifications
