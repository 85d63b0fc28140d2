// The access rules of `follows/{followerId}_{followedId}`: every signed-in user reads them (others'
// counts and lists); the follower alone writes the pair's document, under the id that names them
// first, with only the pair and the server's time, and never follows themself; either user of the
// pair deletes it (so that deleting an account removes both directions).
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::follows {

void addFollowsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::follows
