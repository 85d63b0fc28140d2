// The backend's triggers that write notifications: a new follower, a meetup of someone followed,
// a new route (to its co-authors, the wall's creator, the creator's followers and those who pinned
// the wall), a comment on a route (to its creator and its earlier commenters), a route added to
// someone's favourites, and a climber's send or tries (to the route's authors: the send, a flash,
// the first send, send and try milestones; to followers who pinned the wall: a flash or a send
// after five tries or more; to the climber: their own send milestones), and a competition's new
// co-organizers and spectators.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::notifications {

void addNotificationsTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::notifications
