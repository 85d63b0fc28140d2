/*
 * Works out the live scoring screen from one competition value, a few scorecard facts and one
 * clock reading, and keeps nothing between calls. CompLiveState::of first sets the basic phase
 * flags and then builds the scoring right, tabs and banners from them, so the order of its
 * assignments matters. compTimeUpDelay tells the caller when to work the state out again.
 */
#include "features/competitions/domain/comp_live_state.h"

namespace dorv::competitions {

bool compTimeIsUp(const CompetitionEntity& comp, const QDateTime& serverNow) {
  if (comp.overtime) return false;
  const std::optional<QDateTime> end = comp.plannedEndAt();
  if (!end) return false;
  return serverNow >= *end;
}

// With 5000 ms left the wait is 5200 ms, and exactly at the end it is still 200 ms.
std::optional<std::chrono::milliseconds> compTimeUpDelay(const CompetitionEntity& comp, const QDateTime& serverNow) {
  const std::optional<QDateTime> end = comp.plannedEndAt();
  if (comp.overtime || comp.isPaused() || !end || comp.status != CompetitionStatus::running) return std::nullopt;
  const qint64 remaining = serverNow.msecsTo(*end);
  if (remaining < 0) return std::nullopt;
  return std::chrono::milliseconds(remaining + 200);
}

CompLiveState CompLiveState::of(const CompetitionEntity& comp, const CompLiveInputs& in) {
  CompLiveState s;
  s.running = comp.status == CompetitionStatus::running;
  s.ended = comp.status == CompetitionStatus::finished || comp.status == CompetitionStatus::migrated;
  s.started = comp.status != CompetitionStatus::scheduled;
  s.paused = s.running && comp.isPaused();
  s.finished = in.finished;
  // Needs `running` and `paused` set above, because compTimeIsUp itself looks at neither the
  // status nor a pause.
  s.timeUp = s.running && !s.paused && compTimeIsUp(comp, in.serverNow);
  s.mayScore = s.running && !s.paused && !s.finished && !s.timeUp;
  s.showRanking = comp.showLiveLeaderboard || s.ended;
  s.showMap = comp.showMap && in.mapAvailable;
  // Must match the tab order below: boulders come second after the end and first before it.
  s.bouldersTabIndex = s.ended ? 1 : 0;
  if (s.started && (s.showRanking || s.showMap)) {
    if (s.ended) {
      s.tabs = {CompLiveTab::ranking, CompLiveTab::boulders};
      if (s.showMap) s.tabs.append(CompLiveTab::map);
    } else {
      s.tabs = {CompLiveTab::boulders};
      if (s.showMap) s.tabs.append(CompLiveTab::map);
      if (s.showRanking) s.tabs.append(CompLiveTab::ranking);
    }
  }
  s.waiting = !s.started;
  s.countdown = s.running && comp.plannedEndAt().has_value();
  s.pausedBanner = s.paused;
  s.timeUpBanner = s.timeUp && !s.finished;
  s.syncProblem = in.syncError && !s.ended;
  s.lockedBanner = s.finished && !s.ended;
  s.syncChip = !s.ended;
  s.finishButton = s.mayScore;
  return s;
}

}  // namespace dorv::competitions
