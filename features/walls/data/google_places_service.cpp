/*
 * Asks the places proxy over HTTP for places and their photos and turns its JSON into checked
 * values. A search or a resolve trims its input, fetches the user's token, posts a body whose
 * "action" names the task and keeps only places whose id has the right form. Both report failures
 * by throwing, while a photo request ends in an empty list. Photo answers go through one
 * process-wide cache and a table of running requests, so equal questions asked at once share one
 * request. The service must outlive its running tasks, which read its members after waiting.
 */
#include "features/walls/data/google_places_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/functions/endpoints.h"

namespace dorv::walls {

using platform::async::Task;
using platform::functions::FunctionResponse;
using platform::functions::FunctionsClient;
using platform::functions::FunctionsException;

namespace {

// The general form of an id: 12 to 120 letters, digits, underscores or hyphens and nothing else. A
// long single word fits it too, so extractPlaceId tries it on the bare text last.
const QRegularExpression& placeIdPattern() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{12,120}$"));
  return re;
}
// The prefix is telling enough for extractPlaceId to take such a text as an id before trying to
// read it as a link.
const QRegularExpression& wholeChijPattern() {
  static const QRegularExpression re(QStringLiteral("^ChIJ[A-Za-z0-9_-]{10,120}$"));
  return re;
}
// Has no anchors, because it looks for an id inside a longer link. The match runs on to the first
// character outside the id alphabet, such as a slash, or to its length limit.
const QRegularExpression& embeddedChijPattern() {
  static const QRegularExpression re(QStringLiteral("ChIJ[A-Za-z0-9_-]{10,120}"));
  return re;
}

bool matches(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

// Text of blanks only counts as missing and gives the fallback, while " en " gives "en".
QString blankTo(const QString& text, const QString& fallback) {
  const QString t = text.trimmed();
  return t.isEmpty() ? fallback : t;
}

// The proxy's answers are JSON; FunctionResponse keeps no Content-Type, and JSON is UTF-8 by
// definition, so the bytes are parsed as UTF-8 whatever charset the server named or left out.
std::optional<QJsonDocument> parseJson(const QByteArray& body) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  // An empty body is a parse error too, so callers get none for it and need no check of their own.
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc;
}

// Reads the machine reason from an error body. It never throws, so a broken error body cannot hide
// the HTTP status that the caller is about to report.
std::optional<QString> reasonOf(const QByteArray& body) {
  const std::optional<QJsonDocument> doc = parseJson(body);
  if (!doc || !doc->isObject()) return std::nullopt;
  const QJsonObject o = doc->object();
  QJsonValue v = o.value(QStringLiteral("reason"));
  // "error" is asked only when "reason" is missing or null. A reason of another type, say a
  // number, does not fall back but gives none.
  if (v.isUndefined() || v.isNull()) v = o.value(QStringLiteral("error"));
  // A text over 60 characters is dropped whole, not cut: a shortened code could no longer be
  // compared with anything.
  if (!v.isString() || v.toString().size() > 60) return std::nullopt;
  return v.toString();
}

// An optional text member; present with another type is a format error.
std::optional<QString> textMember(const QJsonObject& o, const char* name) {
  // A missing member reads as undefined and is treated like an explicit null: both mean "not
  // given".
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) throw GooglePlacesFormatException(std::string("the member ") + name + " is not a text");
  return v.toString();
}

// The photos of one cache key with the time they were stored, from which their age is judged.
struct CachedPlacePhotos {
  QList<GooglePlacePhoto> photos;
  QDateTime storedAt;
};

// Insertion-ordered: the keys list gives the order, the hash the entries.
struct PhotoCache {
  // Oldest stored key first. It must hold exactly the keys of entries, so both change together in
  // remove and store.
  QStringList order;
  QHash<QString, CachedPlacePhotos> entries;
  // The requests now running, by the same keys as the entries. Later callers wait on the completer
  // instead of posting again.
  QHash<QString, std::shared_ptr<platform::async::Completer<QList<GooglePlacePhoto>>>> inFlight;

  void remove(const QString& key) {
    entries.remove(key);
    order.removeOne(key);
  }
  void store(const QString& key, QList<GooglePlacePhoto> photos) {
    // Removing the key first moves a key stored again to the end of the order, and keeps its old
    // entry from counting against the size. With 80 other entries the oldest then goes, so the
    // cache never holds more than 80.
    remove(key);
    while (entries.size() >= GooglePlacesService::kPhotoCacheSize && !order.isEmpty()) remove(order.first());
    entries.insert(key, CachedPlacePhotos{std::move(photos), platform::async::defaultScheduler().now()});
    order.append(key);
  }
  // The fresh entry under key; a stale one is removed.
  std::optional<QList<GooglePlacePhoto>> fresh(const QString& key) {
    const auto it = entries.constFind(key);
    if (it == entries.constEnd()) return std::nullopt;
    const qint64 ageMs = it->storedAt.msecsTo(platform::async::defaultScheduler().now());
    // Only an age above the limit is stale: an entry exactly six hours old is still served.
    // Reading does not renew the age or the place in the order.
    if (ageMs > std::chrono::duration_cast<std::chrono::milliseconds>(GooglePlacesService::kPhotoCacheAge).count()) {
      remove(key);
      return std::nullopt;
    }
    return it->photos;
  }
};

// Built on first use and kept until the process ends. Everything that touches the cache goes
// through this one object, whichever service instance asks.
PhotoCache& photoCache() {
  static PhotoCache cache;
  return cache;
}

// Joins id and photo count, as in "<id>#3". The id alphabet has no "#", so two different pairs
// cannot give the same key.
QString cacheKey(const QString& placeId, int n) { return placeId + QLatin1Char('#') + QString::number(n); }

}  // namespace

QString GooglePlacePhoto::toString() const {
  return QStringLiteral("GooglePlacePhoto(photoUri: ") + photoUri + QStringLiteral(", author: ") + authorName +
         QLatin1Char(')');
}

// The base class is built first, from a copy of the message, so moving the message into its member
// afterwards is sound. what() reads, for example, "GooglePlacesException(401): Sign in required".
GooglePlacesException::GooglePlacesException(int statusCode, QString message, std::optional<QString> reason)
    : std::runtime_error((QStringLiteral("GooglePlacesException(%1): ").arg(statusCode) + message).toStdString()),
      statusCode_(statusCode),
      message_(std::move(message)),
      reason_(std::move(reason)) {}

GooglePlacesService::GooglePlacesService() : GooglePlacesService(IdTokenGetter{}) {}

// An empty endpoint getter is replaced by the platform's own, so endpoint_ can be called without a
// check. An empty token getter is kept as it is and handled in askToken.
GooglePlacesService::GooglePlacesService(IdTokenGetter idToken, EndpointGetter endpoint)
    : idToken_(std::move(idToken)),
      endpoint_(endpoint ? std::move(endpoint) : EndpointGetter(&platform::functions::placesProxyEndpoint)),
      client_(std::make_unique<FunctionsClient>()) {}

GooglePlacesService::~GooglePlacesService() = default;

// A null client is the mark of a disposed service. Requests test for it after waiting for the
// token, so a dispose during that wait is noticed before anything is posted.
void GooglePlacesService::dispose() { client_.reset(); }

namespace {

// Gives a trimmed token or none; no getter, no token and a blank token all come out as none. A
// failure thrown by the getter passes through to the caller.
Task<std::optional<QString>> askToken(const GooglePlacesService::IdTokenGetter& getter) {
  if (!getter) co_return std::nullopt;
  Task<std::optional<QString>> asking = getter();
  std::optional<QString> token = co_await asking;
  if (!token || token->trimmed().isEmpty()) co_return std::nullopt;
  co_return token->trimmed();
}

platform::functions::Headers proxyHeaders(const QString& token) {
  return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}, {"X-Dorv-Client", "1"}};
}

}  // namespace

Task<QList<GooglePlaceCandidate>> GooglePlacesService::searchPlaces(GooglePlaceQuery query) {
  const QString name = query.name.trimmed();
  const QString location = query.location.value_or(QString()).trimmed();
  // The joined text only decides whether there is anything to look for; the proxy gets name and
  // location as separate members. A location without a name is therefore still searched.
  const QString text = (location.isEmpty() ? name : name + QLatin1Char(' ') + location).trimmed();
  if (text.isEmpty()) co_return QList<GooglePlaceCandidate>();

  Task<std::optional<QString>> asking = askToken(idToken_);
  const std::optional<QString> token = co_await asking;
  if (!token) throw GooglePlacesException(401, QStringLiteral("Sign in required for Places search"));

  QJsonObject body{{QStringLiteral("action"), QStringLiteral("search")}, {QStringLiteral("name"), name}};
  if (!location.isEmpty()) body.insert(QStringLiteral("location"), location);
  // Each coordinate is sent only when it is set, so the proxy can tell "not given" from 0.
  if (query.lat) body.insert(QStringLiteral("lat"), *query.lat);
  if (query.lng) body.insert(QStringLiteral("lng"), *query.lng);
  body.insert(QStringLiteral("languageCode"), blankTo(query.languageCode, QStringLiteral("sk")));

  const std::optional<QUrl> endpoint = endpoint_();
  // The same failure covers a proxy that is not configured and a service already disposed.
  if (!endpoint || !client_)
    throw FunctionsException(QStringLiteral("unavailable"), QStringLiteral("the places proxy is not configured"));
  Task<FunctionResponse> posting = client_->postJson(*endpoint, body, proxyHeaders(*token), kSearchTimeLimit);
  const FunctionResponse answer = co_await posting;
  // Any status but 200 is a failure, other successes such as 204 included.
  if (answer.status != 200)
    throw GooglePlacesException(answer.status,
                                QStringLiteral("Places proxy search returned HTTP %1").arg(answer.status),
                                reasonOf(answer.body));

  const std::optional<QJsonDocument> doc = parseJson(answer.body);
  if (!doc) throw GooglePlacesFormatException("the places proxy's search answer is not JSON");
  QList<GooglePlaceCandidate> out;
  // Valid JSON of an unexpected shape means "nothing found", unlike a body that is not JSON, which
  // throws.
  if (!doc->isObject()) co_return out;
  const QJsonValue candidates = doc->object().value(QStringLiteral("candidates"));
  if (!candidates.isArray()) co_return out;
  for (const QJsonValue& element : candidates.toArray()) {
    if (!element.isObject()) continue;
    const QJsonObject o = element.toObject();
    // These reads throw on a member of the wrong type, so one candidate with a number as its
    // address fails the whole search. A missing or malformed id only skips that candidate.
    const std::optional<QString> id = textMember(o, "id");
    const std::optional<QString> foundName = textMember(o, "name");
    const std::optional<QString> address = textMember(o, "address");
    if (!id || !matches(placeIdPattern(), id->trimmed())) continue;
    // A place that came without a name is shown under the name that was searched for.
    const QString shownName = foundName && !foundName->trimmed().isEmpty() ? foundName->trimmed() : name;
    out.append(GooglePlaceCandidate{id->trimmed(), shownName, address});
  }
  co_return out;
}

Task<std::optional<GooglePlaceCandidate>> GooglePlacesService::resolveInput(QString input, QString languageCode) {
  const QString trimmed = input.trimmed();
  if (trimmed.isEmpty()) co_return std::nullopt;
  // An id found in the text is returned at once, with no token and no request, so this works
  // signed out as well. The name stays empty because nobody was asked for it.
  if (const std::optional<QString> id = extractPlaceId(trimmed))
    co_return GooglePlaceCandidate{*id, QString(), std::nullopt};

  Task<std::optional<QString>> asking = askToken(idToken_);
  const std::optional<QString> token = co_await asking;
  if (!token) throw GooglePlacesException(401, QStringLiteral("Sign in required"));

  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("resolve")},
                         {QStringLiteral("input"), trimmed.left(2000)},
                         {QStringLiteral("languageCode"), blankTo(languageCode, QStringLiteral("sk"))}};
  const std::optional<QUrl> endpoint = endpoint_();
  if (!endpoint || !client_)
    throw FunctionsException(QStringLiteral("unavailable"), QStringLiteral("the places proxy is not configured"));
  Task<FunctionResponse> posting = client_->postJson(*endpoint, body, proxyHeaders(*token), kResolveTimeLimit);
  const FunctionResponse answer = co_await posting;
  if (answer.status != 200)
    throw GooglePlacesException(answer.status,
                                QStringLiteral("Places proxy resolve returned HTTP %1").arg(answer.status),
                                reasonOf(answer.body));
  const std::optional<QJsonDocument> doc = parseJson(answer.body);
  if (!doc) throw GooglePlacesFormatException("the places proxy's resolve answer is not JSON");
  if (!doc->isObject()) co_return std::nullopt;
  const QJsonValue place = doc->object().value(QStringLiteral("place"));
  if (!place.isObject()) co_return std::nullopt;
  const QJsonObject o = place.toObject();
  // Members are read leniently here, without textMember: a name or address of another type becomes
  // empty or none. Only an unusable id makes the whole answer none.
  const QJsonValue id = o.value(QStringLiteral("id"));
  if (!id.isString() || !matches(placeIdPattern(), id.toString().trimmed())) co_return std::nullopt;
  const QJsonValue name = o.value(QStringLiteral("name"));
  const QJsonValue address = o.value(QStringLiteral("address"));
  co_return GooglePlaceCandidate{id.toString().trimmed(), name.isString() ? name.toString() : QString(),
                                 address.isString() ? std::optional<QString>(address.toString()) : std::nullopt};
}

Task<QList<GooglePlacePhoto>> GooglePlacesService::fetchPlacePhotos(QString placeId, int maxPhotos) {
  const QString id = placeId.trimmed();
  if (!isValidPlaceId(id)) co_return QList<GooglePlacePhoto>();
  // The count is held between 1 and 5: a request for 0 asks for one photo, a request for 20 asks
  // for five. The loop over larger entries below relies on the same upper bound.
  const int n = std::clamp(maxPhotos, 1, 5);
  const QString key = cacheKey(id, n);
  PhotoCache& cache = photoCache();
  if (std::optional<QList<GooglePlacePhoto>> hit = cache.fresh(key)) co_return *hit;
  // A larger answer already holds the smaller one. For n = 2 the keys for 3, 4 and 5 are tried,
  // and a cached list of five gives its first two.
  for (int m = n + 1; m <= 5; ++m)
    if (std::optional<QList<GooglePlacePhoto>> larger = cache.fresh(cacheKey(id, m))) co_return larger->mid(0, n);

  // Only a request with the same id and the same count is shared; 3 and 5 photos of one place run
  // side by side.
  if (const auto running = cache.inFlight.value(key)) {
    Task<QList<GooglePlacePhoto>> sharing = running->future();
    co_return co_await sharing;
  }
  auto pending = std::make_shared<platform::async::Completer<QList<GooglePlacePhoto>>>();
  // Entered before the first wait, so a caller arriving while the request runs finds it.
  cache.inFlight.insert(key, pending);
  QList<GooglePlacePhoto> photos;
  try {
    Task<QList<GooglePlacePhoto>> requesting = requestPhotos(id, n, key);
    photos = co_await requesting;
  } catch (...) {
    // Token, network and format failures all end here as an empty list. Those waiting on the
    // completer get that list too, so they are never left hanging.
    photos.clear();
  }
  // resetPhotoCache may have emptied the table meanwhile and a newer request may have taken the
  // key. Comparing the completers keeps this call from removing the newer one's entry.
  if (cache.inFlight.value(key) == pending) cache.inFlight.remove(key);
  pending->tryComplete(photos);
  co_return photos;
}

Task<QList<GooglePlacePhoto>> GooglePlacesService::requestPhotos(QString placeId, int n, QString key) {
  Task<std::optional<QString>> asking = askToken(idToken_);
  const std::optional<QString> token = co_await asking;
  if (!token) co_return QList<GooglePlacePhoto>();
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("photos")},
                         {QStringLiteral("placeId"), placeId},
                         {QStringLiteral("maxPhotos"), n}};
  const std::optional<QUrl> endpoint = endpoint_();
  if (!endpoint || !client_) co_return QList<GooglePlacePhoto>();
  Task<FunctionResponse> posting = client_->postJson(*endpoint, body, proxyHeaders(*token), kPhotosTimeLimit);
  const FunctionResponse answer = co_await posting;
  if (answer.status != 200) co_return QList<GooglePlacePhoto>();
  const std::optional<QJsonDocument> doc = parseJson(answer.body);
  if (!doc || !doc->isObject()) co_return QList<GooglePlacePhoto>();
  const QJsonObject o = doc->object();
  // A place the proxy does not know is stored as an empty list, so it is not asked for again until
  // the entry ages out. The other early returns store nothing, and the next call tries again.
  if (o.value(QStringLiteral("notFound")) == QJsonValue(true)) {
    photoCache().store(key, {});
    co_return QList<GooglePlacePhoto>();
  }
  const QJsonValue list = o.value(QStringLiteral("photos"));
  if (!list.isArray()) co_return QList<GooglePlacePhoto>();
  QList<GooglePlacePhoto> photos;
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) continue;
    const QJsonObject p = element.toObject();
    // A missing address becomes an empty text, which the URL check below skips. One of the wrong
    // type throws, and fetchPlacePhotos then answers with an empty list.
    const QString uri = textMember(p, "photoUri").value_or(QString()).trimmed();
    const QUrl url(uri, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
      continue;
    photos.append(
        GooglePlacePhoto{uri, blankTo(textMember(p, "authorName").value_or(QString()), QStringLiteral("Google"))});
  }
  // A list whose every photo was unusable is not kept, so the next call asks again.
  if (!photos.isEmpty() || list.toArray().isEmpty()) photoCache().store(key, photos);
  co_return photos;
}

// Finds an id in pasted text, from the surest form to the loosest: a whole "ChIJ" id, a link's
// query, an id anywhere in the link, then a bare text in the general form. "Boulder Bar" gives
// none, since a blank is outside the id alphabet.
std::optional<QString> GooglePlacesService::extractPlaceId(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (matches(wholeChijPattern(), t)) return t;
  const QUrl uri(t, QUrl::TolerantMode);
  // The second condition admits links pasted without a scheme, such as
  // "maps.google.com/?place_id=...".
  if (uri.isValid() && (!uri.scheme().isEmpty() || t.contains(QLatin1String("google.")))) {
    const QUrlQuery query(uri);
    for (const QString& parameter : {QStringLiteral("query_place_id"), QStringLiteral("place_id")}) {
      if (!query.hasQueryItem(parameter)) continue;
      const QString value = query.queryItemValue(parameter, QUrl::FullyDecoded).trimmed();
      // A value of the wrong form does not end the search; the next parameter and then the
      // embedded id still get their turn.
      if (matches(placeIdPattern(), value)) return value;
    }
    const QRegularExpressionMatch embedded = embeddedChijPattern().match(t);
    if (embedded.hasMatch()) return embedded.captured(0);
  }
  if (matches(placeIdPattern(), t)) return t;
  return std::nullopt;
}

bool GooglePlacesService::isValidPlaceId(const QString& text) {
  const QString t = text.trimmed();
  return !t.isEmpty() && matches(placeIdPattern(), t);
}

QStringList GooglePlacesService::cachedPhotoKeys() { return photoCache().order; }

void GooglePlacesService::resetPhotoCache() {
  photoCache().order.clear();
  photoCache().entries.clear();
  // Requests already running are not stopped. Their callers still get an answer, because each
  // holds its own completer.
  photoCache().inFlight.clear();
}

}  // namespace dorv::walls
