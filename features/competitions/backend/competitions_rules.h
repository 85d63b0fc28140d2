// The access rules of `competitions/{id}` and what lies below it (boulders, participants,
// scorecards, the private password document, the live leaderboard), and of the older
// `competitionAttempts`. The competition's team is its creator, its co-organizers (`coAuthorIds`)
// and the administrators.
#pragma once

#include "features/competitions/domain/competition_text_limits.h"
#include "platform/async/scheduler.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/server_store.h"

namespace dorv::competitions {

// Refused join proofs allowed per climber and competition within the window, before every further
// join is refused until the window has passed.
inline constexpr int kJoinRefusalLimit = 10;
inline constexpr qint64 kJoinRefusalWindowMicros = 15LL * 60 * 1'000'000;
// How long after the planned end a climber's scorecard still takes results (the overtime hint).
inline constexpr qint64 kScoringGraceMicros = 15LL * 60 * 1'000'000;
inline constexpr int kMaxCoOrganizers = 5;
inline constexpr int kMaxSpectators = 60;

void addCompetitionRules(platform::backend::AccessRules& rules);

// Keeps the refused join proofs of `store` in the store itself
// (`competitions/{id}/joinRefusals/{uid}`, the backend's alone), written on `scheduler`'s turn
// after the refused batch, so that neither a restart nor another server process on the same
// database starts a climber's count again.
void addJoinRefusalJournal(platform::backend::ServerStore& store, platform::async::Scheduler* scheduler = nullptr);

}  // namespace dorv::competitions
