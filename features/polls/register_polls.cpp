/*
 * Starts the polls feature by handing its registration to the polls backend.
 */
#include "features/polls/register_polls.h"

#include "features/polls/backend/polls_backend.h"

namespace dorv::polls {

void registerPolls() { registerPollsBackend(); }

}  // namespace dorv::polls
