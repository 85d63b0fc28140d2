// What the climber's live scoring screen shows, worked out from the competition, the climber's
// scorecard and the server clock: whether results may be entered, which tabs and banners stand,
// and when the screen must look again because the planned end comes.
//
//   const CompLiveState s = CompLiveState::of(comp, {.finished = card.finished, .serverNow = ServerClock::now()});
//   if (const auto wait = compTimeUpDelay(comp, ServerClock::now())) arm(*wait);
#pragma once

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>

#include "features/competitions/domain/competition_entity.h"

namespace dorv::competitions {

enum class CompLiveTab { ranking, boulders, map };

struct CompLiveInputs {
  bool finished = false;      // the climber's scorecard says done
  bool mapAvailable = false;  // the competition has a map image to show
  bool syncError = false;     // the scorecard cannot be sent
  QDateTime serverNow;
};

struct CompLiveState {
  bool running = false;
  bool ended = false;    // finished or migrated
  bool started = false;  // no longer scheduled
  bool paused = false;
  bool finished = false;
  bool timeUp = false;
  bool mayScore = false;
  bool showRanking = false;
  bool showMap = false;
  int bouldersTabIndex = 0;
  // Empty without tabs; else the tabs in their order.
  QList<CompLiveTab> tabs;

  // What stands around the body, top to bottom.
  bool waiting = false;  // the body is the waiting text
  bool countdown = false;
  bool pausedBanner = false;
  bool timeUpBanner = false;
  bool syncProblem = false;
  bool lockedBanner = false;
  bool syncChip = false;
  bool finishButton = false;

  static CompLiveState of(const CompetitionEntity& comp, const CompLiveInputs& inputs);
  bool operator==(const CompLiveState&) const = default;
};

// Whether the time of a competition without overtime is over at `serverNow`: from the planned end
// itself on, with no grace.
bool compTimeIsUp(const CompetitionEntity& comp, const QDateTime& serverNow);

// How long from `serverNow` until the screen must look again for the end of the time (the time
// left plus 200 ms); none while paused, with overtime, without a planned end, when not running or
// when the end has passed.
std::optional<std::chrono::milliseconds> compTimeUpDelay(const CompetitionEntity& comp, const QDateTime& serverNow);

}  // namespace dorv::competitions
