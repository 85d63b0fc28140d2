// Puts the users feature into the program: the screens of other users in the route table (the
// users list, a climber's profile and the blocked users) and the backend part of the user
// documents. Start-up calls it once, before the router is made.
#pragma once

namespace dorv::users {

void registerUsers();

}  // namespace dorv::users
