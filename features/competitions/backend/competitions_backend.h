// The competitions feature's part of the backend: the access rules of competitions and their
// documents, the live leaderboard trigger and the storage rules of competitions/{id}/.
#pragma once

namespace dorv::competitions {

void registerCompetitionsBackend();

}  // namespace dorv::competitions
