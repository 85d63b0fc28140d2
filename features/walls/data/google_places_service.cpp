#include "features/walls/data/google_places_service.h"

namespace dorv::walls {

platform::async::Task<QList<GooglePlaceCandidate>> GooglePlacesService::searchPlaces(PlaceSearch) {
  throw GooglePlacesException(503, QStringLiteral("places-not-configured"));
  co_return {};
}

platform::async::Task<QList<GooglePlacePhoto>> GooglePlacesService::fetchPlacePhotos(QString, int) {
  co_return QList<GooglePlacePhoto>();
}

}  // namespace dorv::walls
