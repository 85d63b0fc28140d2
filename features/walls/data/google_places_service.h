// The client of the backend's places proxy ("placesProxy" on the functions host): the Google Maps
// places that match a wall, one place from a pasted link, id or name, and a few photos of a place
// with their authors. The application holds no places key; the proxy does.
//
//   GooglePlacesService places(idTokenGetter);
//   QList<GooglePlaceCandidate> found = co_await places.searchPlaces({.name = "Boulder Bar"});
//   QList<GooglePlacePhoto> photos = co_await places.fetchPlacePhotos(found[0].id, 5);  // never throws
//
// Unconfigured (no proxy endpoint) every search and resolve fails as unreachable and a place has
// no photos. The photo cache and the table of running photo requests are shared by every instance
// for the life of the process, so they survive the rebuild of state when the signed-in user changes.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QJsonObject>

#include "platform/async/task.h"
#include "platform/functions/functions_client.h"

namespace dorv::walls {

// One place found by a search or a resolve; `id` always matches the place-id pattern.
struct GooglePlaceCandidate {
  QString id;
  QString name;  // empty for a resolve that needed no request
  std::optional<QString> address;
  bool operator==(const GooglePlaceCandidate&) const = default;
};

// One photo of a place; the image itself is loaded by the caller's network image view.
struct GooglePlacePhoto {
  QString photoUri;  // http(s) with a host
  QString authorName = QStringLiteral("Google");
  QString toString() const;
  bool operator==(const GooglePlacePhoto&) const = default;
};

// A failed search or resolve: the proxy's HTTP status (401 when nobody is signed in), an English
// message for logs, and the machine reason of the proxy's error body (at most 60 characters).
class GooglePlacesException : public std::runtime_error {
 public:
  GooglePlacesException(int statusCode, QString message, std::optional<QString> reason = std::nullopt);
  int statusCode() const { return statusCode_; }
  const QString& message() const { return message_; }
  const std::optional<QString>& reason() const { return reason_; }

 private:
  int statusCode_;
  QString message_;
  std::optional<QString> reason_;
};

// An answer of the proxy that is not the JSON it should be.
class GooglePlacesFormatException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a search looks for.
struct GooglePlaceQuery {
  QString name;
  std::optional<QString> location;
  std::optional<double> lat;
  std::optional<double> lng;
  QString languageCode = QStringLiteral("sk");
};

class GooglePlacesService {
 public:
  // The signed-in user's ID token, or none when the backend is not up or nobody is signed in.
  using IdTokenGetter = std::function<platform::async::Task<std::optional<QString>>()>;
  // The proxy's URL, asked at each call; none when it is not configured.
  using EndpointGetter = std::function<std::optional<QUrl>()>;

  static constexpr std::chrono::milliseconds kSearchTimeLimit{8000};
  static constexpr std::chrono::milliseconds kResolveTimeLimit{20000};
  static constexpr std::chrono::milliseconds kPhotosTimeLimit{10000};
  static constexpr int kPhotoCacheSize = 80;
  static constexpr std::chrono::hours kPhotoCacheAge{6};

  // Without a token getter nobody counts as signed in.
  GooglePlacesService();
  explicit GooglePlacesService(IdTokenGetter idToken, EndpointGetter endpoint = {});
  virtual ~GooglePlacesService();
  GooglePlacesService(const GooglePlacesService&) = delete;
  GooglePlacesService& operator=(const GooglePlacesService&) = delete;

  // Candidates in the proxy's order. Throws GooglePlacesException, TimeoutError-like failures of
  // the functions client, or GooglePlacesFormatException.
  virtual platform::async::Task<QList<GooglePlaceCandidate>> searchPlaces(GooglePlaceQuery query);
  // One place from a link, a place id or a name; a recognised id needs no request.
  virtual platform::async::Task<std::optional<GooglePlaceCandidate>> resolveInput(QString input, QString languageCode);
  // Never fails: every failure is an empty list.
  virtual platform::async::Task<QList<GooglePlacePhoto>> fetchPlacePhotos(QString placeId, int maxPhotos);
  // Closes the HTTP client; later calls fail as unreachable.
  virtual void dispose();

  static std::optional<QString> extractPlaceId(const QString& text);
  static bool isValidPlaceId(const QString& text);

  // The process-wide photo cache, for tests: its keys in insertion order, and emptying it.
  static QStringList cachedPhotoKeys();
  static void resetPhotoCache();

 private:
  platform::async::Task<QList<GooglePlacePhoto>> requestPhotos(QString placeId, int n, QString key);

  IdTokenGetter idToken_;
  EndpointGetter endpoint_;
  std::unique_ptr<platform::functions::FunctionsClient> client_;
};

}  // namespace dorv::walls
