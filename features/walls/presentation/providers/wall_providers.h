// The state through which screens read walls: the repository, one wall, the viewer's walls, all
// walls the viewer may see, the weekly limit, the places client and the photos of a wall's place
// with the automatic place lookup of indoor walls that have none yet.
//
//   const auto walls = ref.watch(allWallsProvider);          // AsyncValue<QList<WallEntity>>
//   ref.invalidate(wallByIdProvider(wallId));                // after the wall was changed
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/walls/data/google_places_service.h"
#include "features/walls/domain/wall_repository.h"
#include "platform/async/completer.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::walls {

// What the wall page asks the place photos of; compared by value.
struct WallPlaceQuery {
  bool isOutdoor = false;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> location;
  int maxPhotos = 5;
  std::optional<QString> placeId;
  QString wallId;
  QString wallName;

  static WallPlaceQuery of(const WallEntity& wall, int maxPhotos, bool isOutdoor = false);
  bool operator==(const WallPlaceQuery&) const = default;
};
size_t qHash(const WallPlaceQuery& query, size_t seed = 0);

// The automatic place lookups of this run, outside the provider container: they outlive a change
// of the signed-in user. Each indoor wall without a place is searched at most once per run
// (until forget()), and concurrent asks for one wall share one search.
class AutoPlaceLookups {
 public:
  struct Pending {
    platform::async::Completer<std::optional<QString>> done;
  };

  static AutoPlaceLookups& instance();

  // The place found for the wall; an entry holding none means the search found nothing.
  std::optional<std::optional<QString>> found(const QString& wallId) const;
  void record(const QString& wallId, std::optional<QString> placeId) { found_.insert(wallId, std::move(placeId)); }
  std::shared_ptr<Pending> running(const QString& wallId) const { return inFlight_.value(wallId); }
  void start(const QString& wallId, std::shared_ptr<Pending> lookup) { inFlight_.insert(wallId, std::move(lookup)); }
  // Ends the running entry only when it is still `lookup` (a newer one started after forget stays).
  void finish(const QString& wallId, const std::shared_ptr<Pending>& lookup);
  void forget(const QString& wallId);
  // Empty tables, for tests.
  void reset();
  int searches() const { return searches_; }
  void countSearch() { ++searches_; }

 private:
  QHash<QString, std::optional<QString>> found_;
  QHash<QString, std::shared_ptr<Pending>> inFlight_;
  int searches_ = 0;
};

// Forgets the automatic lookup of a wall (after its place was changed).
void clearWallPlaceCache(const QString& wallId);
// The same walls in the same order.
QList<WallEntity> withOutdoorTints(QList<WallEntity> walls);

extern const platform::state::Provider<std::shared_ptr<WallRepository>> wallRepositoryProvider;
// The whole wall, or none for a missing one.
extern const platform::state::FutureProvider<std::optional<WallEntity>>::family<QString> wallByIdProvider;
// Signed out: no value.
extern const platform::state::StreamProvider<QList<WallEntity>> myWallsProvider;
// Signed out, or while the sign-in state loads or failed: one empty list.
extern const platform::state::StreamProvider<QList<WallEntity>> allWallsProvider;
extern const platform::state::FutureProvider<bool> canCreateWallProvider;
extern const platform::state::Provider<std::shared_ptr<GooglePlacesService>> googlePlacesServiceProvider;
extern const platform::state::FutureProvider<QList<GooglePlacePhoto>>::family<QString> wallPlacePhotosProvider;
extern const platform::state::FutureProvider<QList<GooglePlacePhoto>>::family<WallPlaceQuery>
    wallResolvedPlacePhotosProvider;

namespace detail {
platform::async::Task<QList<GooglePlacePhoto>> resolvedPlacePhotos(std::shared_ptr<GooglePlacesService> places,
                                                                   platform::docdb::Database* db, WallPlaceQuery query);
}  // namespace detail

}  // namespace dorv::walls
