/*
 * Asks the place search service for a text and turns its JSON answer into named positions. search
 * builds the request from the configured base address and a client made for that one call, and
 * hands the body of a 200 answer to parse, which drops unusable entries one by one. The client
 * factory is the only state kept between searches.
 */
#include "features/map/data/place_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>

#include "features/map/data/map_settings.h"
#include "platform/device/http_client.h"

namespace dorv::map {

using platform::async::Task;
using platform::device::HttpClient;
using platform::device::HttpResponse;

namespace {

PlaceSearch::ClientFactory& clientFactory() {
  static PlaceSearch::ClientFactory factory;
  return factory;
}

// A member read as a number whatever its kind: texts as they are, numbers by their text form.
std::optional<double> numberOf(const QJsonValue& v) {
  // Text such as "49.22" is parsed, and any other kind leaves ok false and gives nothing.
  bool ok = false;
  double d = 0;
  if (v.isString())
    d = v.toString().trimmed().toDouble(&ok);
  else if (v.isDouble())
    return v.toDouble();
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

void PlaceSearch::setClientFactory(ClientFactory factory) { clientFactory() = std::move(factory); }

// The query is taken by value because the coroutine may outlive the caller's string.
Task<QList<PlaceHit>> PlaceSearch::search(QString query) {
  const QString q = query.trimmed();
  if (q.size() < 2) co_return QList<PlaceHit>();
  std::unique_ptr<HttpClient> client =
      clientFactory() ? clientFactory()() : std::make_unique<platform::device::NetworkHttpClient>();
  QUrl url = placeSearchBase();
  // placeSearchBase has no trailing slash, so a base path "/api" becomes "/api/search" without a
  // doubled slash.
  url.setPath(url.path() + QStringLiteral("/search"));
  QUrlQuery parameters;
  parameters.addQueryItem(QStringLiteral("q"), q);
  parameters.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
  parameters.addQueryItem(QStringLiteral("limit"), QString::number(kMaxHits));
  parameters.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("sk,cs,en"));
  url.setQuery(parameters);
  // The client lives in this frame and goes with it, also when the request throws.
  Task<HttpResponse> asking = client->get(url, {}, kTimeLimit);
  const HttpResponse answer = co_await asking;
  if (answer.status != 200) co_return QList<PlaceHit>();
  co_return parse(answer.body);
}

QList<PlaceHit> PlaceSearch::parse(const QByteArray& answer) {
  const QJsonDocument doc = QJsonDocument::fromJson(answer);
  QList<PlaceHit> hits;
  if (!doc.isArray()) return hits;
  for (const QJsonValue& element : doc.array()) {
    if (!element.isObject()) continue;
    const QJsonObject o = element.toObject();
    const std::optional<double> lat = numberOf(o.value(QStringLiteral("lat")));
    const std::optional<double> lon = numberOf(o.value(QStringLiteral("lon")));
    const QJsonValue name = o.value(QStringLiteral("display_name"));
    if (!lat || !lon || !name.isString()) continue;
    if (*lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) continue;
    hits.append(PlaceHit{name.toString(), LatLng{*lat, *lon}});
    // Counts accepted hits only, and holds the limit even if the service sends more than it was
    // asked for.
    if (hits.size() == kMaxHits) break;
  }
  return hits;
}

}  // namespace dorv::map
