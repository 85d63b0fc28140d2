#include "features/competitions/presentation/providers/competition_providers.h"

#include <chrono>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/merge_streams.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/data/competition_repository_impl.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/async/timeout.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_container.h"

namespace dorv::competitions {

namespace {

using platform::async::Stream;
using platform::async::Task;
using platform::state::AsyncValue;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

// A list that takes longer counts as a failed check, so mayOpenCompPanel answers false instead of
// leaving the caller waiting.
constexpr std::chrono::milliseconds kPanelCheckLimit{4000};

// A user is signed in: the sign-in state has settled on one.
bool signedIn(Ref& ref) {
  // Watching instead of reading ties the calling provider to the sign-in state, so its stream is
  // replaced when the user changes.
  const auto state = ref.watch(auth::authStateProvider);
  // Loading and failed states are ruled out before the value is looked at, so a user that such a
  // state might still carry does not count.
  if (state.isLoading() || state.hasError()) return false;
  const std::optional<auth::AppUser>* user = state.valueOrNull();
  return user && user->has_value();
}

std::shared_ptr<CompetitionRepository> repositoryOf(Ref& ref) { return ref.watch(competitionRepositoryProvider); }

// A stream that never delivers: the provider stays loading until it is built again.
template <typename T>
Stream<T> waiting() {
  // The producer ignores its sink and returns an empty cleanup, so neither a value nor an error
  // nor an end arrives.
  return Stream<T>::create([](platform::async::Sink<T>) { return typename Stream<T>::Cleanup(); });
}

// Keeps the first entry of each id and the order of the input: ids a, b, a give a, b. For
// activeCompetitionProvider this means that the copy from the active list wins over the spectated
// one.
QList<CompetitionEntity> firstOfEachId(const QList<CompetitionEntity>& comps) {
  QList<CompetitionEntity> out;
  QSet<QString> seen;
  for (const CompetitionEntity& comp : comps) {
    if (seen.contains(comp.id)) continue;
    seen.insert(comp.id);
    out.append(comp);
  }
  return out;
}

// Migrated counts as ended just like finished. The leaderboard asks this both to mark a device
// ranking as final and to lift the hiding of the live ranking.
bool hasEnded(const CompetitionEntity& comp) {
  return comp.status == CompetitionStatus::finished || comp.status == CompetitionStatus::migrated;
}

// Where a competition's results are read from, as far as its document is known.
enum class ResultSource { waiting, none, scorecards, attemptDocuments };

// Reduces the competition document to the one fact allAttemptsProvider needs, so that provider
// depends on the source and not on the whole document.
const Provider<ResultSource>::family<QString> resultSourceProvider =
    Provider<ResultSource>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      const auto comp = ref.watch(competitionByIdProvider(compId));
      const std::optional<CompetitionEntity>* value = comp.valueOrNull();
      // No value means the document is still unknown, be it loading or failed; a known but missing
      // document is the separate case below.
      if (!value) return ResultSource::waiting;
      if (!value->has_value()) return ResultSource::none;
      return (*value)->scoringVersion > 1 ? ResultSource::scorecards : ResultSource::attemptDocuments;
    });

// Flattens the cards in their given order into one list, the shape the attempt documents also
// have, so the ranking code need not know the source. Unfinished cards are included.
QList<BoulderAttempt> attemptsOf(const QList<Scorecard>& cards) {
  QList<BoulderAttempt> attempts;
  for (const Scorecard& card : cards)
    for (const BoulderAttempt& attempt : card.results) attempts.append(attempt);
  return attempts;
}

// A delivered nullopt says that the backend has no ranking, which leaderboardProvider treats
// differently from a stream that has not delivered yet.
const StreamProvider<std::optional<Leaderboard>>::family<QString> serverLeaderboardProvider =
    StreamProvider<std::optional<Leaderboard>>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      if (!signedIn(ref)) return Stream<std::optional<Leaderboard>>::empty();
      return repositoryOf(ref)->watchLeaderboard(compId);
    });

}  // namespace

// Takes in the same two fields that the defaulted operator== compares, since keys that are equal
// must also hash alike.
size_t qHash(const ClimberAttemptsArgs& args, size_t seed) { return ::qHashMulti(seed, args.competitionId, args.uid); }

const Provider<std::shared_ptr<CompetitionRepository>> competitionRepositoryProvider([](Ref& ref) {
  // The storage is watched, so replacing it builds a new repository, and the providers that watch
  // this one then open their streams on the new one.
  return std::shared_ptr<CompetitionRepository>(
      std::make_shared<CompetitionRepositoryImpl>(core::requireDatabase(ref), ref.watch(core::storageProvider)));
});

const Provider<std::optional<QString>> climberUidProvider([](Ref& ref) -> std::optional<QString> {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) return std::nullopt;
  return user->uid;
});

const Provider<std::optional<QString>> climberNameProvider([](Ref& ref) -> std::optional<QString> {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) return std::nullopt;
  // Trimming comes before the test, so a display name made of blanks falls through to the e-mail
  // address.
  const QString name = user->displayName.trimmed();
  if (!name.isEmpty()) return name;
  const QString email = user->email.trimmed();
  if (email.isEmpty()) return std::nullopt;
  const qsizetype at = email.indexOf(QLatin1Char('@'));
  // With the at sign at index 3 the first three characters remain. At index 0 the part before it
  // would be empty, and -1 means there is no at sign; both keep the whole text.
  return at >= 1 ? email.left(at) : email;
});

// Built without autoDispose, unlike the participant and scorecard families below. The result
// source, the leaderboard and the map address all watch this same document stream.
const StreamProvider<std::optional<CompetitionEntity>>::family<QString> competitionByIdProvider(
    [](Ref& ref, const QString& compId) {
      if (!signedIn(ref)) return Stream<std::optional<CompetitionEntity>>::empty();
      return repositoryOf(ref)->watchById(compId);
    });

const StreamProvider<QList<CompetitionBoulder>>::family<QString> competitionBouldersProvider([](Ref& ref,
                                                                                                const QString& compId) {
  if (!signedIn(ref)) return Stream<QList<CompetitionBoulder>>::empty();
  return repositoryOf(ref)->watchBoulders(compId);
});

const StreamProvider<bool>::family<ClimberAttemptsArgs> isParticipantProvider =
    StreamProvider<bool>::family<ClimberAttemptsArgs>::autoDispose([](Ref& ref, const ClimberAttemptsArgs& args) {
      if (!signedIn(ref)) return Stream<bool>::empty();
      return repositoryOf(ref)->watchIsParticipant(args.competitionId, args.uid);
    });

const StreamProvider<QList<Scorecard>>::family<QString> competitionScorecardsProvider =
    StreamProvider<QList<Scorecard>>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      if (!signedIn(ref)) return Stream<QList<Scorecard>>::empty();
      return repositoryOf(ref)->watchScorecards(compId);
    });

const StreamProvider<QList<BoulderAttempt>>::family<QString> allAttemptsProvider =
    StreamProvider<QList<BoulderAttempt>>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      if (!signedIn(ref)) return Stream<QList<BoulderAttempt>>::empty();
      // The source is watched, so the stream is chosen anew when the document arrives, disappears
      // or changes its scoring version.
      switch (ref.watch(resultSourceProvider(compId))) {
        case ResultSource::waiting:
          // An empty list here would read as a competition without results, so the provider stays
          // loading until the source is known.
          return waiting<QList<BoulderAttempt>>();
        case ResultSource::none:
          return Stream<QList<BoulderAttempt>>::value({});
        case ResultSource::scorecards:
          return repositoryOf(ref)->watchScorecards(compId).map(&attemptsOf);
        case ResultSource::attemptDocuments:
          break;
      }
      return repositoryOf(ref)->watchAllAttempts(compId);
    });

// Filters, ranks and then numbers the climbers. Without boulderIds every attempt counts, while an
// empty set lets none through, so a caller that does not know the boulders yet must pass nullopt.
Leaderboard leaderboardFromAttempts(const QList<BoulderAttempt>& attempts,
                                    const std::optional<QSet<QString>>& boulderIds, bool isFinal) {
  QList<BoulderAttempt> counted;
  counted.reserve(attempts.size());
  for (const BoulderAttempt& attempt : attempts)
    if (!boulderIds || boulderIds->contains(attempt.boulderId)) counted.append(attempt);
  const QList<CompScore> ranking = rankClimbers(counted);
  // The places are matched to the ranking by index, so the ranking must not be reordered between
  // this call and the loop.
  const QList<int> places = sharedRanks(ranking);
  Leaderboard board;
  board.isFinal = isFinal;
  for (qsizetype i = 0; i < ranking.size(); ++i) {
    const CompScore& s = ranking.at(i);
    // Filled by position: the arguments have to follow the field order of LeaderboardEntry.
    board.entries.append(LeaderboardEntry{s.uid, s.name, s.photoUrl, places.at(i), s.tops, s.zones, s.attemptsToTop,
                                          s.attemptsToZone, false});
  }
  return board;
}

const Provider<AsyncValue<Leaderboard>>::family<QString> leaderboardProvider =
    Provider<AsyncValue<Leaderboard>>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      const auto compValue = ref.watch(competitionByIdProvider(compId));
      const std::optional<CompetitionEntity>* known = compValue.valueOrNull();
      if (!known) {
        // The error is passed on only when there is no document to go on with.
        if (compValue.hasError()) return AsyncValue<Leaderboard>::error(compValue.error());
        return AsyncValue<Leaderboard>::loading();
      }
      if (!known->has_value()) return AsyncValue<Leaderboard>::data(Leaderboard());
      const CompetitionEntity comp = **known;

      const auto boulders = ref.watch(competitionBouldersProvider(compId));
      // Stays nullopt until the boulders are known, so all results count at first; once the list
      // is there, results on boulders outside it drop out of the device's ranking.
      std::optional<QSet<QString>> boulderIds;
      if (const QList<CompetitionBoulder>* list = boulders.valueOrNull()) {
        boulderIds.emplace();
        for (const CompetitionBoulder& b : *list) boulderIds->insert(b.id);
      }

      if (comp.scoringVersion > 1) {
        const auto server = ref.watch(serverLeaderboardProvider(compId));
        // Three outcomes follow. A delivered ranking is shown as it is, a stream with neither
        // value nor error means loading, and an error or a delivered nullopt goes on to the
        // ranking computed on the device.
        const std::optional<Leaderboard>* live = server.hasError() ? nullptr : server.valueOrNull();
        if (live && live->has_value()) return AsyncValue<Leaderboard>::data(**live);
        if (!live && !server.hasError()) return AsyncValue<Leaderboard>::loading();
        // Without this stop the device would compute from the results the very ranking the
        // organizers hide. The hidden board is returned as data, not as an error, and the rule
        // ends with the competition.
        if (!comp.showLiveLeaderboard && !hasEnded(comp)) {
          Leaderboard hidden;
          hidden.hidden = true;
          return AsyncValue<Leaderboard>::data(hidden);
        }
      }

      const auto attempts = ref.watch(allAttemptsProvider(compId));
      // Unlike with the competition document above, an error wins here even when an earlier list
      // is still at hand.
      if (const QList<BoulderAttempt>* list = attempts.valueOrNull(); list && !attempts.hasError())
        return AsyncValue<Leaderboard>::data(leaderboardFromAttempts(*list, boulderIds, hasEnded(comp)));
      if (attempts.hasError()) return AsyncValue<Leaderboard>::error(attempts.error());
      return AsyncValue<Leaderboard>::loading();
    });

std::optional<QString> effectiveCompMapUrl(const CompetitionEntity& comp, const std::optional<QString>& wallMapUrl) {
  const QString own = comp.mapImageUrl.value_or(QString()).trimmed();
  const QString wall = wallMapUrl.value_or(QString()).trimmed();
  // With both maps present, mapFromWall decides: true gives the wall's, false the competition's
  // own. A blank wall map leaves the own one even when mapFromWall is set.
  if (!wall.isEmpty() && (comp.mapFromWall || own.isEmpty())) return wall;
  if (own.isEmpty()) return std::nullopt;
  return own;
}

const Provider<std::optional<QString>>::family<QString> compMapUrlProvider =
    Provider<std::optional<QString>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& compId) -> std::optional<QString> {
          const auto compValue = ref.watch(competitionByIdProvider(compId));
          const std::optional<CompetitionEntity>* comp = compValue.valueOrNull();
          if (!comp || !comp->has_value()) return std::nullopt;
          if (const std::optional<QString> wallId = (*comp)->wallId()) {
            // While the wall is loading, failed or missing, the competition's own map is used; the
            // wall is watched, so the address can change once it arrives.
            const auto wall = ref.watch(walls::wallByIdProvider(*wallId));
            if (const std::optional<walls::WallEntity>* w = wall.valueOrNull(); w && w->has_value())
              return effectiveCompMapUrl(**comp, (*w)->mapImageUrl);
          }
          return effectiveCompMapUrl(**comp, std::nullopt);
        });

const StreamProvider<QList<CompetitionEntity>> activeCompetitionProvider([](Ref& ref) {
  if (!signedIn(ref)) return Stream<QList<CompetitionEntity>>::value({});
  const std::shared_ptr<CompetitionRepository> repo = repositoryOf(ref);
  const std::optional<QString> uid = ref.watch(climberUidProvider);
  // The uid comes from a different provider than the sign-in check, so its absence is handled here
  // too: the spectated list needs a uid, the active one does not.
  if (!uid) return repo->watchActive();
  // A competition that is both active and spectated is in both lists, and firstOfEachId removes
  // the second copy.
  return core::mergeListStreams(repo->watchActive(), repo->watchSpectated(*uid)).map(&firstOfEachId);
});

const StreamProvider<QList<CompetitionEntity>> allCompetitionsProvider([](Ref& ref) {
  if (!signedIn(ref)) return Stream<QList<CompetitionEntity>>::value({});
  return repositoryOf(ref)->watchAll();
});

const StreamProvider<QList<CompetitionEntity>> coAuthoredCompetitionsProvider([](Ref& ref) {
  const std::optional<QString> uid = ref.watch(climberUidProvider);
  if (!signedIn(ref) || !uid) return Stream<QList<CompetitionEntity>>::value({});
  return repositoryOf(ref)->watchCoAuthored(*uid);
});

// The role is read, not watched, so the answer holds for the moment of the call. The container is
// taken by reference and must stay alive while the task uses it.
Task<bool> mayOpenCompPanel(platform::state::ProviderContainer& container) {
  if (container.read(core::isOrganizerProvider)) co_return true;
  try {
    Task<QList<CompetitionEntity>> limited = platform::async::withTimeout(
        platform::state::futureOf(container, coAuthoredCompetitionsProvider), kPanelCheckLimit);
    const QList<CompetitionEntity> coAuthored = co_await limited;
    co_return !coAuthored.isEmpty();
  } catch (...) {
    co_return false;
  }
}

}  // namespace dorv::competitions
