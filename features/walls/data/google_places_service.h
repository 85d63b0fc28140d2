// The client of the backend's places proxy: place candidates for a wall and the photos of a place.
// This build has no proxy configured: every search fails "places-not-configured" (so the automatic
// lookup records nothing and tries again in a later run) and a place has no photos.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include "platform/async/task.h"

namespace dorv::walls {

struct GooglePlaceCandidate {
  QString placeId;
  QString name;
  std::optional<QString> address;
};

struct GooglePlacePhoto {
  QString url;
  std::optional<QString> author;
};

class GooglePlacesException : public std::runtime_error {
 public:
  GooglePlacesException(int status, QString reason)
      : std::runtime_error(reason.toStdString()), status_(status), reason_(std::move(reason)) {}
  int status() const { return status_; }
  const QString& reason() const { return reason_; }

 private:
  int status_;
  QString reason_;
};

struct PlaceSearch {
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> location;
  QString name;
  QString language = QStringLiteral("sk");
};

class GooglePlacesService {
 public:
  virtual ~GooglePlacesService() = default;
  virtual platform::async::Task<QList<GooglePlaceCandidate>> searchPlaces(PlaceSearch search);
  virtual platform::async::Task<QList<GooglePlacePhoto>> fetchPlacePhotos(QString placeId, int maxPhotos);
  virtual void dispose() {}
};

}  // namespace dorv::walls
