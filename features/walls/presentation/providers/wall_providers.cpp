/*
 * Provides walls and the photos of their places to the screens. Wall lists come from the
 * repository as streams, and the list of all walls is filtered for the viewer on each delivery.
 * Place photos go through detail::resolvedPlacePhotos, which tries the wall's stored place id,
 * then an earlier search result, then a search already running, and only then starts one.
 * AutoPlaceLookups is the state shared by these requests: it keeps finished results and running
 * searches by wall id, so parallel requests for a wall wait for the same search.
 */
#include "features/walls/presentation/providers/wall_providers.h"

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/providers/admin_provider.h"
#include "core/providers/outdoor_switch.h"
#include "core/utils/merge_streams.h"
#include "core/utils/time_ago.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/walls/data/wall_repository_impl.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"

namespace dorv::walls {

using platform::async::Stream;
using platform::async::Task;
using platform::state::Ref;

WallPlaceQuery WallPlaceQuery::of(const WallEntity& wall, int maxPhotos, bool isOutdoor) {
  // The values are matched to the fields by position, so reordering the struct's fields means
  // reordering them here; the two coordinates could otherwise swap without an error.
  return WallPlaceQuery{isOutdoor, wall.lat, wall.lng, wall.location, maxPhotos, wall.placeId, wall.id, wall.name};
}

size_t qHash(const WallPlaceQuery& q, size_t seed) {
  // 1000 lies outside the range of latitudes and longitudes, so a missing coordinate does not hash
  // like a real one. A missing and an empty text do hash alike, which costs at most a collision,
  // since equality decides in the end.
  return ::qHashMulti(seed, q.isOutdoor, q.lat.value_or(1000), q.lng.value_or(1000), q.location.value_or(QString()),
                      q.maxPhotos, q.placeId.value_or(QString()), q.wallId, q.wallName);
}

AutoPlaceLookups& AutoPlaceLookups::instance() {
  static AutoPlaceLookups lookups;
  return lookups;
}

// The two levels of optional differ in meaning: an empty outer one says that no result is recorded
// for the wall, an empty inner one that a search ended without a candidate. Callers must test the
// outer one first.
std::optional<std::optional<QString>> AutoPlaceLookups::found(const QString& wallId) const {
  const auto it = found_.constFind(wallId);
  if (it == found_.constEnd()) return std::nullopt;
  return *it;
}

void AutoPlaceLookups::finish(const QString& wallId, const std::shared_ptr<Pending>& lookup) {
  const auto it = inFlight_.find(wallId);
  // Erases only the caller's own lookup. If the wall was forgotten and a second search started
  // meanwhile, a late waiter of the first one finds a different pointer and leaves the new entry
  // alone.
  if (it != inFlight_.end() && *it == lookup) inFlight_.erase(it);
}

void AutoPlaceLookups::forget(const QString& wallId) {
  found_.remove(wallId);
  inFlight_.remove(wallId);
}

void AutoPlaceLookups::reset() {
  found_.clear();
  inFlight_.clear();
  searches_ = 0;
}

void clearWallPlaceCache(const QString& wallId) { AutoPlaceLookups::instance().forget(wallId); }

QList<WallEntity> withOutdoorTints(QList<WallEntity> walls) { return walls; }

namespace detail {

namespace {

// Stores the found place on the wall, merging so that the wall's other fields stay. A failure is
// swallowed because the search runs this detached and the id is already recorded in memory.
Task<void> writePlaceQuietly(platform::docdb::Database* db, QString wallId, QString placeId) {
  if (!db) co_return;
  try {
    Task<void> writing = db->doc(QStringLiteral("walls/") + wallId)
                             .set({{QStringLiteral("placeId"), placeId}}, platform::docdb::SetOptions::mergeAll());
    co_await writing;
  } catch (...) {
  }
}

// One search for a wall; its first candidate becomes the wall's stored place.
Task<void> searchPlace(std::shared_ptr<GooglePlacesService> places, platform::docdb::Database* db, WallPlaceQuery query,
                       std::shared_ptr<AutoPlaceLookups::Pending> lookup) {
  AutoPlaceLookups& lookups = AutoPlaceLookups::instance();
  lookups.countSearch();
  try {
    Task<QList<GooglePlaceCandidate>> searching = places->searchPlaces(
        GooglePlaceQuery{query.wallName, query.location, query.lat, query.lng, QStringLiteral("sk")});
    const QList<GooglePlaceCandidate> candidates = co_await searching;
    if (candidates.isEmpty()) {
      // "Nothing found" is recorded as well, so later requests for this wall do not search again
      // until the entry is forgotten.
      lookups.record(query.wallId, std::nullopt);
      lookup->done.tryComplete(std::nullopt);
      co_return;
    }
    const QString id = candidates.first().id;
    // Recorded before the waiters are released: they take the lookup out of the running ones, and
    // a request coming after that must find the result here or it would search once more.
    lookups.record(query.wallId, id);
    platform::async::detach(writePlaceQuietly(db, query.wallId, id));
    lookup->done.tryComplete(id);
  } catch (...) {
    // Nothing is recorded, so a later ask searches again.
    lookup->done.tryCompleteError(std::current_exception());
  }
}

// Turns a failed fetch into an empty list. It serves the place just found by a search; fetches for
// a stored or recorded id let their errors through to the provider.
Task<QList<GooglePlacePhoto>> photosOrNone(std::shared_ptr<GooglePlacesService> places, QString placeId, int n) {
  try {
    Task<QList<GooglePlacePhoto>> fetching = places->fetchPlacePhotos(placeId, n);
    co_return co_await fetching;
  } catch (...) {
    co_return QList<GooglePlacePhoto>();
  }
}

}  // namespace

Task<QList<GooglePlacePhoto>> resolvedPlacePhotos(std::shared_ptr<GooglePlacesService> places,
                                                  platform::docdb::Database* db, WallPlaceQuery query) {
  // The photo count is forced into 1 to 5: a request for 0 fetches 1, a request for 9 fetches 5.
  const int n = std::clamp(query.maxPhotos, 1, 5);
  const std::optional<QString> p = query.placeId ? std::optional<QString>(query.placeId->trimmed()) : std::nullopt;
  // This marker value ends the request before any search; an absent id compares unequal to it and
  // goes on.
  if (p == WallEntity::kNoPlace) co_return QList<GooglePlacePhoto>();
  if (p && !p->isEmpty()) {
    Task<QList<GooglePlacePhoto>> fetching = places->fetchPlacePhotos(*p, n);
    co_return co_await fetching;
  }
  // Checked after the stored id, so an outdoor place with an id still gets photos; without one it
  // is not searched for.
  if (query.isOutdoor) co_return QList<GooglePlacePhoto>();

  AutoPlaceLookups& lookups = AutoPlaceLookups::instance();
  if (const std::optional<std::optional<QString>> known = lookups.found(query.wallId)) {
    if (!*known || (*known)->isEmpty()) co_return QList<GooglePlacePhoto>();
    Task<QList<GooglePlacePhoto>> fetching = places->fetchPlacePhotos(**known, n);
    co_return co_await fetching;
  }
  // There is no await between this look-up and start(), so requests on one thread cannot slip in
  // between and begin a second search for the wall.
  std::shared_ptr<AutoPlaceLookups::Pending> lookup = lookups.running(query.wallId);
  if (!lookup) {
    lookup = std::make_shared<AutoPlaceLookups::Pending>();
    lookups.start(query.wallId, lookup);
    platform::async::detach(searchPlace(places, db, query, lookup));
  }
  std::optional<QString> placeId;
  try {
    Task<std::optional<QString>> waiting = lookup->done.future();
    placeId = co_await waiting;
  } catch (...) {
    // A failed search ends as an empty list for those waiting on it.
    placeId.reset();
  }
  // Each waiter calls this after waking; the first takes the entry out, and for the rest it does
  // nothing.
  AutoPlaceLookups::instance().finish(query.wallId, lookup);
  if (!placeId || placeId->isEmpty()) co_return QList<GooglePlacePhoto>();
  Task<QList<GooglePlacePhoto>> fetching = photosOrNone(places, *placeId, n);
  co_return co_await fetching;
}

}  // namespace detail

const platform::state::Provider<std::shared_ptr<WallRepository>> wallRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<WallRepository>(std::make_shared<WallRepositoryImpl>(
      core::requireDatabase(ref), ref.watch(auth::accountsBackendProvider)->auth, ref.watch(core::storageProvider)));
});

const platform::state::FutureProvider<std::optional<WallEntity>>::family<QString> wallByIdProvider(
    [](Ref& ref, const QString& wallId) { return ref.watch(wallRepositoryProvider)->getById(wallId); });

const platform::state::StreamProvider<QList<WallEntity>> myWallsProvider([](Ref& ref) {
  const std::optional<QString> uid = auth::signedInUid(ref);
  if (!uid) return Stream<QList<WallEntity>>::empty();
  return ref.watch(wallRepositoryProvider)->watchByCreator(*uid);
});

const platform::state::StreamProvider<QList<WallEntity>> allWallsProvider([](Ref& ref) {
  const auto auth = ref.watch(auth::authStateProvider);
  const std::optional<auth::AppUser>* user = auth.valueOrNull();
  if (auth.isLoading() || auth.hasError() || !user || !user->has_value())
    return Stream<QList<WallEntity>>::value(QList<WallEntity>());
  const QString viewer = (*user)->uid;
  const bool adminMode = ref.watch(core::adminModeEffectiveProvider);
  const std::shared_ptr<WallRepository> repository = ref.watch(wallRepositoryProvider);
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  const bool outdoor = ref.watch(core::outdoorAllowedProvider);
  Stream<QList<WallEntity>> source = repository->watchAll();
  if (outdoor) source = core::mergeListStreams(source, repository->watchOutdoorAreas());
  // The viewer, admin mode and shield are copied into the filter. They were watched above, so a
  // change builds a new stream with new copies instead of altering this one.
  return source.map([viewer, adminMode, shield](const QList<WallEntity>& delivered) {
    QList<WallEntity> shown;
    for (const WallEntity& wall : withOutdoorTints(delivered)) {
      if (!core::isVisibleTo(wall.creatorId, wall.hidden, adminMode, viewer)) continue;
      if (shield.hidesWall(wall.id) || shield.hidesUser(wall.creatorId)) continue;
      shown.append(wall);
    }
    return shown;
  });
});

const platform::state::FutureProvider<bool> canCreateWallProvider([](Ref& ref) -> Task<bool> {
  const std::optional<QString> uid = auth::signedInUid(ref);
  // The lambda is a coroutine called on a temporary, which is gone once the statement ends. That
  // works because it captures nothing; a capture would dangle if the coroutine resumed later.
  if (!uid) return []() -> Task<bool> { co_return false; }();
  return ref.watch(wallRepositoryProvider)->canCreateWall(*uid);
});

const platform::state::Provider<std::shared_ptr<GooglePlacesService>> googlePlacesServiceProvider([](Ref& ref) {
  platform::auth::AuthClient* auth = ref.watch(auth::accountsBackendProvider)->auth;
  // The current user's token as it stands; the proxy checks it, a refresh is not forced here.
  auto service = std::make_shared<GooglePlacesService>([auth]() -> Task<std::optional<QString>> {
    // Without an auth client the service is given no token instead of an error.
    if (!auth) return []() -> Task<std::optional<QString>> { co_return std::nullopt; }();
    return auth->getIdToken(false);
  });
  // The callback shares ownership, so the service still exists when the provider is disposed,
  // whether or not anyone else holds it.
  ref.onDispose([service] { service->dispose(); });
  return service;
});

const platform::state::FutureProvider<QList<GooglePlacePhoto>>::family<QString> wallPlacePhotosProvider(
    [](Ref& ref, const QString& placeId) -> Task<QList<GooglePlacePhoto>> {
      // A blank id gives an empty list without asking the service. The trimming serves this test
      // only; the id is passed on as it came.
      if (placeId.trimmed().isEmpty()) return []() -> Task<QList<GooglePlacePhoto>> { co_return {}; }();
      return ref.watch(googlePlacesServiceProvider)->fetchPlacePhotos(placeId, 5);
    });

const platform::state::FutureProvider<QList<GooglePlacePhoto>>::family<WallPlaceQuery> wallResolvedPlacePhotosProvider(
    [](Ref& ref, const WallPlaceQuery& query) {
      auth::signedInUid(ref);
      // A null database is allowed here: photos are still resolved, and a place found by search is
      // then remembered in memory without being written to the wall.
      return detail::resolvedPlacePhotos(ref.watch(googlePlacesServiceProvider), ref.watch(core::databaseProvider),
                                         query);
    });

}  // namespace dorv::walls
