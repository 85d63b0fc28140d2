/*
 * Turns stored map values into walls, sectors and deletion requests, and a wall back into a map.
 * Decoding goes field by field through small helpers that answer a default or none for a value of
 * the wrong type, and several fields fall back to a second key. The two directions are not mirror
 * images: toMap leaves out members that fromMap fills, such as the sectors, the rock and the
 * hidden flag, so its map does not describe the whole wall. The picture lookups work on the
 * decoded members alone and rank them by source.
 */
#include "features/walls/domain/wall_entity.h"

#include <cmath>

#include "core/data/field_key.h"
#include "core/utils/fs_parse.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/timestamp.h"

namespace dorv::walls {

using core::FsParse;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::ValueType;

namespace {

using core::fields::key;

// A text that is not blank, trimmed; anything else is none.
std::optional<QString> nonEmptyText(const Value& value) {
  if (value.type() != ValueType::String) return std::nullopt;
  const QString trimmed = value.toString().trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Only a number within [-bound, bound] is a coordinate; NaN and texts are not.
std::optional<double> coordinate(const Value& value, double bound) {
  if (!value.isNumber()) return std::nullopt;
  const double v = value.toDouble();
  // NaN compares false with both bounds, so without its own test it would pass as a coordinate.
  // The bounds themselves are valid: with bound 90, 90.0 is kept and 90.1 gives none.
  if (std::isnan(v) || v < -bound || v > bound) return std::nullopt;
  return v;
}

// Every non-null entry of a list in its text form, empty ones kept: the positions of a wall's
// photos matter to the editors.
QStringList photoList(const Value& value) {
  QStringList out;
  if (value.type() != ValueType::Array) return out;
  for (const Value& entry : value.toArray())
    if (!entry.isNull()) out.append(FsParse::textForm(entry));
  return out;
}

// Tries a native timestamp, then ISO 8601 text, and answers the caller's time for everything else,
// text that does not parse included. The timestamp is converted to local time, while parsed text
// keeps the time specification the parser gave it.
QDateTime createdAtOf(const Value& value, const QDateTime& now) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime().toLocalTime();
  if (value.type() == ValueType::String) {
    const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (parsed.isValid()) return parsed;
  }
  return now;
}

// Entries whose value is a non-blank text, trimmed.
QMap<QString, QString> textEntries(const Value& value) {
  QMap<QString, QString> out;
  const std::optional<Map> map = FsParse::mapOrNull(value);
  if (!map) return out;
  for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
    const std::optional<QString> text = FsParse::stringOrNull(it.value());
    if (!text) continue;
    const QString trimmed = text->trimmed();
    // Blank texts are dropped here because sectorCoverUrl tests only whether a key is present and
    // returns what it finds.
    if (!trimmed.isEmpty()) out.insert(it.key(), trimmed);
  }
  return out;
}

// A missing text becomes a default-constructed Value that toMap still inserts, so the key is
// present in its map rather than left out.
Value optionalText(const std::optional<QString>& text) { return text ? Value(*text) : Value(); }

// A text unchanged, null the empty text, anything else its text form.
QString sectorText(const Value& value) {
  if (value.isNull()) return {};
  if (value.type() == ValueType::String) return value.toString();
  return FsParse::textForm(value);
}

}  // namespace

std::optional<QString> capitalizeRock(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Only the first character changes and the rest keeps its case: " red sandSTONE " becomes "Red
  // sandSTONE".
  return trimmed.left(1).toUpper() + trimmed.mid(1);
}

QList<WallSector> WallSector::listFrom(const Value& value) {
  QList<WallSector> sectors;
  for (const Map& entry : FsParse::mapList(value)) {
    WallSector sector;
    sector.id = sectorText(entry.value(key("id")));
    // The id is what sectorById searches for and the key into sectorCommunity and sectorCovers, so
    // a sector without one could not be addressed.
    if (sector.id.isEmpty()) continue;
    sector.name = sectorText(entry.value(key("name")));
    if (const std::optional<QString> image = FsParse::stringOrNull(entry.value(key("imageUrl")))) {
      const QString trimmed = image->trimmed();
      if (!trimmed.isEmpty()) sector.imageUrl = trimmed;
    }
    sectors.append(sector);
  }
  return sectors;
}

WallEntity WallEntity::fromMap(const QString& id, const Map& data, std::optional<QDateTime> now) {
  // The scheduler is asked only when no time was passed, so a caller that gives `now` gets a
  // result independent of the running clock.
  const QDateTime clock = now ? *now : platform::async::defaultScheduler().now();
  WallEntity w;
  w.id = id;
  w.name = FsParse::string(data.value(key("name")));
  w.description = nonEmptyText(data.value(key("description")));
  // A blank description counts as missing, so the second key is tried for it too. The photo, place
  // and route count fallbacks below are stricter: they look at their second key only when the
  // first value is null.
  if (!w.description) w.description = nonEmptyText(data.value(key("rockBio")));
  w.imageUrl = FsParse::nonEmpty(data.value(key("imageUrl")));
  const Value photos = data.value(key("photos"));
  w.photoUrls = photoList(photos.isNull() ? data.value(key("photoUrls")) : photos);
  // Needs imageUrl, decoded above. An empty list under "photos" ends up here as well, without
  // "photoUrls" being read, because it is not null.
  if (w.photoUrls.isEmpty() && w.imageUrl) w.photoUrls = {*w.imageUrl};
  const Value place = data.value(key("placeId"));
  w.placeId = FsParse::nonEmpty(place.isNull() ? data.value(key("googlePlaceId")) : place);
  w.mapImageUrl = FsParse::nonEmpty(data.value(key("mapImageUrl")));
  // A null value stays as an entry with empty text; openingHoursOfDay treats such an entry as no
  // hours.
  if (const std::optional<Map> hours = FsParse::mapOrNull(data.value(key("openingHours"))))
    for (auto it = hours->constBegin(); it != hours->constEnd(); ++it)
      w.openingHours.insert(it.key(), it.value().isNull() ? QString() : FsParse::textForm(it.value()));
  w.location = FsParse::stringOrNull(data.value(key("location")));
  if (!w.location) w.location = FsParse::stringOrNull(data.value(key("region")));
  w.country = nonEmptyText(data.value(key("country"))).value_or(kDefaultCountry);
  w.creatorId = FsParse::string(data.value(key("creatorId")));
  w.creatorName = FsParse::personName(data.value(key("creatorName")));
  w.createdAt = createdAtOf(data.value(key("createdAt")), clock);
  const Value routes = data.value(key("routeCount"));
  w.routeCount = FsParse::integer(routes.isNull() ? data.value(key("problemCount")) : routes);
  const Value hidden = data.value(key("hidden"));
  // Only a stored boolean true sets the flag; a number or a text such as "true" leaves it false.
  w.hidden = hidden.type() == ValueType::Boolean && hidden.toBool();
  const Value visible = data.value(key("visibleSince"));
  if (visible.type() == ValueType::Timestamp) w.visibleSince = visible.toTimestamp().toDateTime().toLocalTime();
  // Each coordinate is checked alone, so a latitude of 95 with a longitude of 17 leaves only lng
  // set. Code that needs a position has to test both.
  w.lat = coordinate(data.value(key("lat")), 90);
  w.lng = coordinate(data.value(key("lng")), 180);
  w.competitionId = FsParse::nonEmpty(data.value(key("competitionId")));
  w.sectors = WallSector::listFrom(data.value(key("sectors")));
  if (const std::optional<QString> rock = FsParse::nonEmpty(data.value(key("rock")))) w.rock = capitalizeRock(*rock);
  w.district = FsParse::nonEmpty(data.value(key("district")));
  w.tint = FsParse::doubleOrNull(data.value(key("tint")));
  w.autoImageUrl = FsParse::nonEmpty(data.value(key("autoImageUrl")));
  w.sectorCovers = textEntries(data.value(key("sectorCovers")));
  w.communityImageUrl = FsParse::nonEmpty(data.value(key("communityImageUrl")));
  w.sectorCommunity = textEntries(data.value(key("sectorCommunity")));
  return w;
}

Map WallEntity::toMap() const {
  Map m;
  m.insert(key("name"), name);
  m.insert(key("description"), optionalText(description));
  std::optional<QString> image = imageUrl;
  // A wall with photos but no main picture stores its first photo as the picture: photoUrls [a, b]
  // gives imageUrl a.
  if (!image && !photoUrls.isEmpty()) image = photoUrls.first();
  m.insert(key("imageUrl"), optionalText(image));
  Array photos;
  for (const QString& url : photoUrls) photos.append(url);
  m.insert(key("photoUrls"), Value(photos));
  // Unlike the optional texts around it, an unset place adds no key at all.
  if (placeId) m.insert(key("placeId"), *placeId);
  m.insert(key("mapImageUrl"), optionalText(mapImageUrl));
  Map hours;
  for (auto it = openingHours.constBegin(); it != openingHours.constEnd(); ++it) hours.insert(it.key(), it.value());
  m.insert(key("openingHours"), Value(hours));
  m.insert(key("location"), optionalText(location));
  const QString trimmedCountry = country.trimmed();
  // The member can be set to blanks after decoding, so the default is applied again on the way
  // out.
  m.insert(key("country"), trimmedCountry.isEmpty() ? kDefaultCountry : trimmedCountry);
  m.insert(key("creatorId"), creatorId);
  m.insert(key("creatorName"), creatorName);
  m.insert(key("createdAt"), Timestamp::fromDateTime(createdAt));
  m.insert(key("routeCount"), routeCount);
  // Written as a pair or not at all, so this map never carries half a position.
  if (lat && lng) {
    m.insert(key("lat"), *lat);
    m.insert(key("lng"), *lng);
  }
  return m;
}

std::optional<QString> WallEntity::coverPhotoUrl() const {
  if (communityImageUrl) return communityImageUrl;
  for (const QString& url : photoUrls)
    if (!url.isEmpty()) return url;
  if (imageUrl && !imageUrl->isEmpty()) return imageUrl;
  return autoImageUrl;
}

// Goes through the sources in the order coverPhotoUrl uses; a change to one order has to be made
// in both. A repeated address keeps its first place: community c, photos [a, c] and main picture a
// give [c, a].
QStringList WallEntity::coverPhotoCandidates() const {
  QStringList out;
  auto take = [&out](const std::optional<QString>& url) {
    if (url && !url->isEmpty() && !out.contains(*url)) out.append(*url);
  };
  take(communityImageUrl);
  for (const QString& url : photoUrls) take(url);
  take(imageUrl);
  take(autoImageUrl);
  return out;
}

std::optional<QString> WallEntity::sectorCoverUrl(const WallSector& sector) const {
  if (const auto it = sectorCommunity.constFind(sector.id); it != sectorCommunity.constEnd()) return *it;
  if (sector.imageUrl) return sector.imageUrl;
  if (const auto it = sectorCovers.constFind(sector.id); it != sectorCovers.constEnd()) return *it;
  return std::nullopt;
}

// The result points into this wall's own list, so it must not outlive the wall or a change to its
// sectors. With duplicate ids the first in stored order wins.
const WallSector* WallEntity::sectorById(const std::optional<QString>& sectorId) const {
  if (!sectorId) return nullptr;
  for (const WallSector& s : sectors)
    if (s.id == *sectorId) return &s;
  return nullptr;
}

std::optional<QString> WallEntity::linkedPlaceId() const {
  if (!placeId) return std::nullopt;
  const QString trimmed = placeId->trimmed();
  if (trimmed.isEmpty() || trimmed == kNoPlace) return std::nullopt;
  // Trimming serves only the test above; the stored text is returned with any surrounding blanks.
  return placeId;
}

DeletionRequest DeletionRequest::fromMap(const QString& wallId, const Map& data) {
  DeletionRequest r;
  r.wallId = wallId;
  const QString status = FsParse::string(data.value(key("status")));
  // An empty status leaves the member's initial "pending" in place, so isPending holds. Any other
  // text is kept as it stands, even one that neither isPending nor isRejected matches.
  if (!status.isEmpty()) r.status = status;
  return r;
}

}  // namespace dorv::walls
