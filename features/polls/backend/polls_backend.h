// The polls' part of the program's backend, added to the backend registry.
#pragma once

namespace dorv::polls {

void registerPollsBackend();

}  // namespace dorv::polls
