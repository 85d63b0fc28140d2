// Free-text search of towns and addresses on the place search service (Nominatim), so that a user
// who picks a wall's position can jump to the right area.
//
//   QList<PlaceHit> hits = co_await PlaceSearch::search(QStringLiteral("Žilina"));  // at most 6
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "features/map/domain/web_mercator.h"
#include "platform/async/task.h"

namespace dorv::platform::device {
class HttpClient;
}

namespace dorv::map {

struct PlaceHit {
  QString displayName;
  LatLng position;
  bool operator==(const PlaceHit&) const = default;
};

struct PlaceSearch {
  PlaceSearch() = delete;
  static constexpr std::chrono::milliseconds kTimeLimit{10000};
  static constexpr int kMaxHits = 6;

  // Each search gets a client of its own from here; tests may replace it (null: the network).
  using ClientFactory = std::function<std::unique_ptr<platform::device::HttpClient>()>;
  static void setClientFactory(ClientFactory factory);

  // Fewer than 2 characters (trimmed): no request, no hits. A refusal of the service is no hits;
  // a time-out (TimeoutError) or a transport error (HttpError) is thrown.
  static platform::async::Task<QList<PlaceHit>> search(QString query);
  // The hits of an answer, in its order; anything that is not a JSON array is none.
  static QList<PlaceHit> parse(const QByteArray& answer);
};

}  // namespace dorv::map
