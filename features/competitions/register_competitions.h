// The competitions feature's start-up registration: its backend part, the co-organized
// competitions the organizer panel's guard asks for, and its screens: the join gate, the join
// link's page and the spectator screen.
#pragma once

namespace dorv::competitions {

void registerCompetitions();

}  // namespace dorv::competitions
