// The follows' part of the program's backend, added to the backend registry.
#pragma once

namespace dorv::follows {

void registerFollowsBackend();

}  // namespace dorv::follows
