// Puts the screens of other users into the route table (the users list, a climber's profile and
// the blocked users); start-up calls it once, before the router is made.
#pragma once

namespace dorv::users {

void registerUserScreens();

}  // namespace dorv::users
