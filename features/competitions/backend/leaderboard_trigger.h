// The live leaderboard `competitions/{id}/leaderboard/live`, which the backend alone writes: after
// a change of a scorecard, a boulder or the competition itself it is rebuilt once per step of
// server time, ranked on totals recomputed from the stored results of the boulders that exist
// (never the totals or rank key a client wrote). A running competition whose live ranking is
// switched off gets no entries; an ended one is final and shows its results whatever that switch
// says; only climbers with a result on a boulder that exists are ranked, under their cleaned names;
// the document goes with its competition. Whether climbers see a frozen ranking is the screens'
// rule, not this document's. A pending rebuild outlives a stopped server (see the source).
#pragma once

#include <QString>

#include <functional>

#include "platform/async/scheduler.h"
#include "platform/backend/server_store.h"

namespace dorv::competitions {

inline constexpr qint64 kLeaderboardStepMicros = 5'000'000;

// The leaderboard document's data for the competition as stored now; none when it is gone.
std::optional<platform::docdb::Map> liveLeaderboardOf(const QString& compId, platform::backend::ServerStore& store);
// Writes (or deletes) the live leaderboard of one competition.
void rebuildLiveLeaderboard(const QString& compId, platform::backend::ServerStore& store);

// How many documents the live leaderboard's runs have read so far, for tests and benchmarks.
using LeaderboardReads = std::function<qint64()>;

// The live leaderboard's triggers on `store`, timed by `scheduler` (default: the application's);
// the runs a stopped server left pending are taken up.
LeaderboardReads addCompetitionTriggers(platform::backend::ServerStore& store,
                                        platform::async::Scheduler* scheduler = nullptr);

}  // namespace dorv::competitions
