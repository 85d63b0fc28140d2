// Access to the polls: every signed-in user reads them, no client writes one; a vote is
// `polls/{pollId}/votes/{caller}`, read by its voter alone, created once on a poll open now with
// indices valid for it, and never changed.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::polls {

void addPollsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::polls
