// Puts the screens of other users into the route table (the users list, a climber's profile and
// the blocked users) and binds the avatars and author chips to the users' documents; start-up calls
// it once, before the router is made.
#pragma once

namespace dorv::users {

void registerUserScreens();

}  // namespace dorv::users
