// What the live scoring screen shows in each situation of a competition, and when it must look
// again for the end of the time.
#include <gtest/gtest.h>

#include "features/competitions/domain/comp_live_state.h"
#include "features/competitions/presentation/widgets/comp_sync_chip.h"
#include "features/competitions/presentation/providers/scorecard_sync.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;

// A fixed instant that every time in these tests is an offset from and that is handed in as the
// server's time, so the boundary rows exact to one millisecond do not depend on when the tests
// run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Builds the base each test varies. A scheduled competition gets no start or duration. Every other
// status, finished and migrated included, gets a planned end 30 minutes after kNow, so what those
// two show at kNow follows from the status and not from elapsed time. Both tab flags start off.
CompetitionEntity competition(CompetitionStatus status) {
  CompetitionEntity c;
  c.id = QStringLiteral("c1");
  c.status = status;
  c.showLiveLeaderboard = false;
  c.showMap = false;
  if (status != CompetitionStatus::scheduled) {
    c.startedAt = kNow.addSecs(-30 * 60);
    c.durationMinutes = 60;  // ends 30 minutes after kNow
  }
  return c;
}

TEST(CompLiveStateTest, EachSituationShowsItsBodyBannersAndControls) {
  // Changes only the pause and keeps the planned end, so the same competition also serves the row
  // an hour after kNow, where the pause banner must win over the time-up banner.
  const auto paused = [] {
    CompetitionEntity c = competition(CompetitionStatus::running);
    c.pausedAt = kNow.addSecs(-60);
    return c;
  };
  const auto overtime = [] {
    CompetitionEntity c = competition(CompetitionStatus::running);
    c.overtime = true;
    return c;
  };
  // The eight expected flags are filled by position, in the order of the bool members, so
  // reordering those members would still compile and silently change what each row expects. The
  // end itself counts as up: at 30 minutes less 1 ms scoring is still allowed, at exactly 30
  // minutes the time-up banner replaces the finish button. For a climber who has finished, the
  // locked banner takes the place of the time-up banner, and in an ended competition neither
  // shows, even with the finished input set.
  const struct {
    const char* name;
    CompetitionEntity comp;
    // Rows name only the inputs they care about; the others keep their defaults. Designated
    // initializers must follow the declaration order of the members, so finished comes before
    // serverNow.
    CompLiveInputs in;
    // waiting, countdown, paused, time up, locked, chip, finish button, tiles enabled
    bool waiting, countdown, pausedBanner, timeUpBanner, lockedBanner, chip, finish, mayScore;
  } cases[] = {
      {"scheduled",
       competition(CompetitionStatus::scheduled),
       {.serverNow = kNow},
       true,
       false,
       false,
       false,
       false,
       true,
       false,
       false},
      {"scheduled, finished climber",
       competition(CompetitionStatus::scheduled),
       {.finished = true, .serverNow = kNow},
       true,
       false,
       false,
       false,
       true,
       true,
       false,
       false},
      {"running",
       competition(CompetitionStatus::running),
       {.serverNow = kNow},
       false,
       true,
       false,
       false,
       false,
       true,
       true,
       true},
      {"running, just before the end",
       competition(CompetitionStatus::running),
       {.serverNow = kNow.addSecs(30 * 60).addMSecs(-1)},
       false,
       true,
       false,
       false,
       false,
       true,
       true,
       true},
      {"running, at the end",
       competition(CompetitionStatus::running),
       {.serverNow = kNow.addSecs(30 * 60)},
       false,
       true,
       false,
       true,
       false,
       true,
       false,
       false},
      {"time up, climber finished",
       competition(CompetitionStatus::running),
       {.finished = true, .serverNow = kNow.addSecs(3600)},
       false,
       true,
       false,
       false,
       true,
       true,
       false,
       false},
      {"paused", paused(), {.serverNow = kNow}, false, true, true, false, false, true, false, false},
      {"paused after the end",
       paused(),
       {.serverNow = kNow.addSecs(3600)},
       false,
       true,
       true,
       false,
       false,
       true,
       false,
       false},
      {"overtime after the end",
       overtime(),
       {.serverNow = kNow.addSecs(3600)},
       false,
       true,
       false,
       false,
       false,
       true,
       true,
       true},
      {"climber finished",
       competition(CompetitionStatus::running),
       {.finished = true, .serverNow = kNow},
       false,
       true,
       false,
       false,
       true,
       true,
       false,
       false},
      {"finished",
       competition(CompetitionStatus::finished),
       {.finished = true, .serverNow = kNow},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false},
      {"migrated",
       competition(CompetitionStatus::migrated),
       {.serverNow = kNow},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    const CompLiveState s = CompLiveState::of(c.comp, c.in);
    // Non-fatal checks let one run report each differing flag of each row, and the name in the
    // message tells which row it was.
    EXPECT_EQ(s.waiting, c.waiting) << c.name;
    EXPECT_EQ(s.countdown, c.countdown) << c.name;
    EXPECT_EQ(s.pausedBanner, c.pausedBanner) << c.name;
    EXPECT_EQ(s.timeUpBanner, c.timeUpBanner) << c.name;
    EXPECT_EQ(s.lockedBanner, c.lockedBanner) << c.name;
    EXPECT_EQ(s.syncChip, c.chip) << c.name;
    EXPECT_EQ(s.finishButton, c.finish) << c.name;
    EXPECT_EQ(s.mayScore, c.mayScore) << c.name;
  }
}

TEST(CompLiveStateTest, TheSyncProblemStandsUntilTheCompetitionEnded) {
  for (CompetitionStatus status :
       {CompetitionStatus::scheduled, CompetitionStatus::running, CompetitionStatus::finished}) {
    const CompLiveState s = CompLiveState::of(competition(status), {.syncError = true, .serverNow = kNow});
    // The same error input is expected to show for scheduled and running and to be dropped for
    // finished.
    EXPECT_EQ(s.syncProblem, status != CompetitionStatus::finished) << int(status);
  }
  // The counterpart without an error, so a flag that is simply true until the end would not pass.
  EXPECT_FALSE(CompLiveState::of(competition(CompetitionStatus::running), {.serverNow = kNow}).syncProblem);
}

TEST(CompLiveStateTest, TabsFollowTheFlagsAndTheFinalResultsComeFirstOnceEnded) {
  using T = CompLiveTab;
  // An empty list means no tab bar entries at all: boulders alone never make a tab. Once ended,
  // the ranking is listed even with its flag off, while the map still needs both its flag and an
  // available map.
  const struct {
    CompetitionStatus status;
    bool ranking, map, mapAvailable;
    QList<CompLiveTab> tabs;
  } cases[] = {
      {CompetitionStatus::running, false, false, false, {}},
      {CompetitionStatus::running, true, false, false, {T::boulders, T::ranking}},
      {CompetitionStatus::running, false, true, true, {T::boulders, T::map}},
      {CompetitionStatus::running, true, true, true, {T::boulders, T::map, T::ranking}},
      {CompetitionStatus::running, false, true, false, {}},  // the map flag without a map
      {CompetitionStatus::scheduled, true, true, true, {}},
      {CompetitionStatus::finished, false, false, false, {T::ranking, T::boulders}},
      {CompetitionStatus::finished, false, true, true, {T::ranking, T::boulders, T::map}},
      {CompetitionStatus::migrated, true, false, false, {T::ranking, T::boulders}},
  };
  for (const auto& c : cases) {
    CompetitionEntity comp = competition(c.status);
    comp.showLiveLeaderboard = c.ranking;
    comp.showMap = c.map;
    const CompLiveState s = CompLiveState::of(comp, {.mapAvailable = c.mapAvailable, .serverNow = kNow});
    EXPECT_EQ(s.tabs, c.tabs) << int(c.status) << c.ranking << c.map << c.mapAvailable;
    // Once ended the ranking takes index 0 and pushes the boulders to 1. In the other rows the
    // index is 0, including those whose tab list is empty.
    EXPECT_EQ(s.bouldersTabIndex,
              c.status == CompetitionStatus::finished || c.status == CompetitionStatus::migrated ? 1 : 0);
  }
}

TEST(CompLiveStateTest, TheTimeUpTimerWaitsTheTimeLeftAndTwoHundredMilliseconds) {
  CompetitionEntity running = competition(CompetitionStatus::running);
  // Started 30 minutes before kNow with 60 minutes to run, so 30 minutes are left, plus the 200 ms
  // margin.
  EXPECT_EQ(compTimeUpDelay(running, kNow), std::optional(30min + 200ms));
  EXPECT_EQ(compTimeUpDelay(running, kNow.addSecs(30 * 60)), std::optional(200ms)) << "at the end itself";
  // A wait begun at the end lands 200 ms past it, where the answer is no delay, so asking again
  // then does not lead to another wait.
  EXPECT_EQ(compTimeUpDelay(running, kNow.addSecs(30 * 60).addMSecs(1)), std::nullopt) << "already up";
  CompetitionEntity c = running;
  c.overtime = true;
  EXPECT_EQ(compTimeUpDelay(c, kNow), std::nullopt);
  // Starting again from the running copy clears the previous change, so overtime, pause and
  // missing duration are each tested alone.
  c = running;
  c.pausedAt = kNow;
  EXPECT_EQ(compTimeUpDelay(c, kNow), std::nullopt);
  c = running;
  c.durationMinutes.reset();
  EXPECT_EQ(compTimeUpDelay(c, kNow), std::nullopt);
  EXPECT_FALSE(compTimeIsUp(c, kNow.addYears(1))) << "without a planned end time is never up";
  // The planned end is still 30 minutes ahead here, so only the status can rule out the delay.
  EXPECT_EQ(compTimeUpDelay(competition(CompetitionStatus::finished), kNow), std::nullopt);
}

TEST(CompLiveStateTest, TheSyncChipTurnsOfflineAfterSixSecondsPendingOrWithoutTheServer) {
  ScorecardSyncState state;
  // An error wins over both a long wait and a lost connection. The limit is exclusive: 6000 ms
  // pending still reads as saving, 6001 ms as offline. Pending without a start time stays at
  // saving while connected, and without a connection even a synced card reads as offline.
  const struct {
    ScorecardSyncStatus status;
    std::optional<qint64> pendingForMs;
    bool connected;
    SyncChipLook look;
  } cases[] = {
      {ScorecardSyncStatus::synced, std::nullopt, true, SyncChipLook::saved},
      {ScorecardSyncStatus::error, 10'000, true, SyncChipLook::error},
      {ScorecardSyncStatus::loading, std::nullopt, true, SyncChipLook::saving},
      {ScorecardSyncStatus::pending, std::nullopt, true, SyncChipLook::saving},
      {ScorecardSyncStatus::pending, 6'000, true, SyncChipLook::saving},
      {ScorecardSyncStatus::pending, 6'001, true, SyncChipLook::offline},
      {ScorecardSyncStatus::synced, std::nullopt, false, SyncChipLook::offline},
      {ScorecardSyncStatus::loading, std::nullopt, false, SyncChipLook::offline},
      {ScorecardSyncStatus::error, 10'000, false, SyncChipLook::error},
      {ScorecardSyncStatus::pending, 6'001, false, SyncChipLook::offline},
  };
  for (const auto& c : cases) {
    state.status = c.status;
    // Turns the age into a start time, for example 6001 becomes kNow less 6.001 seconds. Status
    // and start time are both rewritten on each pass because the state object is shared by all
    // rows.
    state.pendingSince = c.pendingForMs ? std::optional(kNow.addMSecs(-*c.pendingForMs)) : std::nullopt;
    // In the failure message -1 marks a row without a pending time.
    EXPECT_EQ(syncChipLookOf(state, kNow, c.connected), c.look)
        << int(c.status) << " " << c.pendingForMs.value_or(-1) << " connected " << c.connected;
  }
}

}  // namespace
}  // namespace dorv::competitions
