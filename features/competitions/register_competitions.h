// The competitions feature's start-up registration: its backend part, and the co-organized
// competitions the organizer panel's guard asks for.
#pragma once

namespace dorv::competitions {

void registerCompetitions();

}  // namespace dorv::competitions
