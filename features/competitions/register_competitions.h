// The competitions feature's start-up registration: its backend part.
#pragma once

namespace dorv::competitions {

void registerCompetitions();

}  // namespace dorv::competitions
