#include "features/competitions/register_competitions.h"

#include "features/competitions/backend/competitions_backend.h"

namespace dorv::competitions {

void registerCompetitions() { registerCompetitionsBackend(); }

}  // namespace dorv::competitions
