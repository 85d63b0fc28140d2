/*
 * Enters the competitions feature in the backend registry under one name, as three parts: the
 * access rules, a function that works on the server store, and the storage rules.
 */
#include "features/competitions/backend/competitions_backend.h"

#include "features/competitions/backend/competitions_rules.h"
#include "features/competitions/backend/competitions_storage_rules.h"
#include "features/competitions/backend/leaderboard_trigger.h"
#include "platform/backend/backend_registry.h"

namespace dorv::competitions {

void registerCompetitionsBackend() {
  platform::backend::BackendRegistry::add(QStringLiteral("competitions"), {&addCompetitionRules,
                                                                           [](platform::backend::ServerStore& store) {
                                                                             // Both calls need the store itself: the join-refusal
                                                                             // journal keeps its address and commits to it in a
                                                                             // later turn.
                                                                             addCompetitionTriggers(store);
                                                                             addJoinRefusalJournal(store);
                                                                           },
                                                                           &addCompetitionStorageRules});
}

}  // namespace dorv::competitions
