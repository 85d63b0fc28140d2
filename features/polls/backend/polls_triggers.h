// Counting the votes: each new vote adds one to `totalVotes` and to `voteCounts` under each
// chosen option's index in decimal ("0", "1", ...).
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::polls {

void addPollsTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::polls
