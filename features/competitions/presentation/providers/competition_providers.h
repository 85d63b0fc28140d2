// The shared state through which screens see competitions: the repository's streams for one
// competition, one user or all competitions, the ranking a competition shows, the map image it
// shows, and whether the user may open the organizer panel. They live in the signed-in user's
// provider container, so a change of user drops them all.
//
//   const auto board = ref.watch(leaderboardProvider(compId));        // AsyncValue<Leaderboard>
//   const auto comps = ref.watch(activeCompetitionProvider);          // for the walls and home screens
//   if (co_await mayOpenCompPanel(container)) router.go("/comp-panel");
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/task.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::competitions {

class CompetitionRepository;

// One climber in one competition: the key of the per-climber providers.
struct ClimberAttemptsArgs {
  QString competitionId;
  QString uid;
  bool operator==(const ClimberAttemptsArgs&) const = default;
};
size_t qHash(const ClimberAttemptsArgs& args, size_t seed = 0);

extern const platform::state::Provider<std::shared_ptr<CompetitionRepository>> competitionRepositoryProvider;
// The signed-in user's uid; none without a user.
extern const platform::state::Provider<std::optional<QString>> climberUidProvider;
// The name the signed-in user competes under: the display name, else the e-mail address (the part
// before the at sign when it has one past its first character); none without either.
extern const platform::state::Provider<std::optional<QString>> climberNameProvider;

// Without a signed-in user these four stay loading.
extern const platform::state::StreamProvider<std::optional<CompetitionEntity>>::family<QString> competitionByIdProvider;
extern const platform::state::StreamProvider<QList<CompetitionBoulder>>::family<QString> competitionBouldersProvider;
extern const platform::state::StreamProvider<bool>::family<ClimberAttemptsArgs> isParticipantProvider;
extern const platform::state::StreamProvider<QList<Scorecard>>::family<QString> competitionScorecardsProvider;
// Every climber's results: the scorecards' of a scorecard competition, else the older attempt
// documents; an empty list for a missing competition.
extern const platform::state::StreamProvider<QList<BoulderAttempt>>::family<QString> allAttemptsProvider;
// The backend's live ranking when it has one; else, unless the organizers hide the live ranking,
// the ranking computed on the device from the results (final once the competition ended).
extern const platform::state::Provider<platform::state::AsyncValue<Leaderboard>>::family<QString> leaderboardProvider;
// The map image the competition shows, or none.
extern const platform::state::Provider<std::optional<QString>>::family<QString> compMapUrlProvider;

// Without a signed-in user these three give one empty list.
// The active competitions (running first, then by planned start) followed by the spectated ones
// not already listed.
extern const platform::state::StreamProvider<QList<CompetitionEntity>> activeCompetitionProvider;
extern const platform::state::StreamProvider<QList<CompetitionEntity>> allCompetitionsProvider;
extern const platform::state::StreamProvider<QList<CompetitionEntity>> coAuthoredCompetitionsProvider;

// The wall's map when there is one and the competition takes it (or has none of its own), else the
// competition's own map; blank addresses count as missing.
std::optional<QString> effectiveCompMapUrl(const CompetitionEntity& comp, const std::optional<QString>& wallMapUrl);

// The ranking the device computes: results on the given boulders only (when known), ranked and
// numbered with shared places.
Leaderboard leaderboardFromAttempts(const QList<BoulderAttempt>& attempts,
                                    const std::optional<QSet<QString>>& boulderIds, bool isFinal);

// Whether the user may open the organizer panel: organizers and administrators at once, others
// when they co-organize a competition (waiting at most 4 s for the list); false on any error.
platform::async::Task<bool> mayOpenCompPanel(platform::state::ProviderContainer& container);

}  // namespace dorv::competitions
