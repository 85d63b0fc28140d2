/*
 * Converts routes between the document store's maps and ClimbingRoute values, and holds the edits
 * made on such values. Reading goes through FsParse and the local helpers, which put a default in
 * place of whatever has the wrong type, so that one bad field does not cost the whole route.
 * Writing is narrower than reading: toMap leaves out several fields that fromMap reads, so a route
 * does not survive a round trip through toMap alone. The copyWith methods return changed copies
 * and leave the original as it was. Hold positions, outlines and crop edges are fractions of the
 * photo from 0 to 1.
 */
#include "features/routes/domain/climbing_route.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/data/field_key.h"
#include "core/utils/fs_parse.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/timestamp.h"

namespace dorv::routes {

using core::FsParse;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::ValueType;

namespace {

using core::fields::key;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Only a stored Boolean counts: a number 1 or a text "true" reads as false.
bool flag(const Value& v) { return v.type() == ValueType::Boolean && v.toBool(); }

Value optionalText(const std::optional<QString>& text) { return text ? Value(*text) : Value(); }
Value optionalNumber(const std::optional<double>& n) { return n ? Value(*n) : Value(); }

// Unlike createdAtOf, this takes no text dates: anything but a timestamp reads as not set.
std::optional<QDateTime> serverTime(const Value& v) {
  if (v.type() != ValueType::Timestamp) return std::nullopt;
  return v.toTimestamp().toDateTime().toLocalTime();
}

// Takes both a timestamp and an ISO text. The text must parse as a whole after trimming, otherwise
// `now` is used, so the result is a valid time as long as `now` is.
QDateTime createdAtOf(const Value& value, const QDateTime& now) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime().toLocalTime();
  if (value.type() == ValueType::String) {
    const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (parsed.isValid()) return parsed;
  }
  return now;
}

// All or nothing: a wrong count or a single entry that is not a number drops the outline, since
// skipping one number would turn every later x into a y. Seven numbers are refused for being odd,
// four for being fewer than three vertices. The hold itself stays and is then only a marker.
std::optional<QList<double>> outlineFrom(const Value& value) {
  if (value.type() != ValueType::Array) return std::nullopt;
  const Array& list = value.toArray();
  if (list.size() < RoutePoint::kMinOutlineNumbers || list.size() > RoutePoint::kMaxOutlineNumbers || list.size() % 2)
    return std::nullopt;
  QList<double> out;
  out.reserve(list.size());
  for (const Value& entry : list) {
    if (!entry.isNumber()) return std::nullopt;
    out.append(clamp01(entry.toDouble()));
  }
  return out;
}

// The position in `names` is cast to the enum, so the array must list the names in the enum's
// order: "top" is found at index 2 and becomes HoldType::top. The comparison is exact, including
// case.
template <typename E, size_t N>
E byName(const Value& stored, const std::array<const char*, N>& names, E fallback) {
  if (stored.type() != ValueType::String) return fallback;
  for (size_t i = 0; i < N; ++i)
    if (stored.toString() == QLatin1String(names[i])) return E(i);
  return fallback;
}

// These texts are what stored holds contain. Renaming one makes existing holds read as the
// fallback, and reordering them without the enum swaps their meaning.
constexpr std::array<const char*, 6> kHoldTypeNames = {"start", "movement", "top", "feet", "zone", "forbidden"};
constexpr std::array<const char*, 3> kSizeNames = {"small", "medium", "large"};

QString isoText(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs);  // "Z" only for a time held in UTC
}

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.toDouble() : fallback; }

}  // namespace

QList<RoutePoint> holdsOfPhoto(const QList<RoutePoint>& points, int photoIndex) {
  QList<RoutePoint> out;
  for (const RoutePoint& p : points)
    if (p.photoIndex == photoIndex) out.append(p);
  return out;
}

// The replaced photo's holds end up last, so positions in the list change: with holds on photos 0,
// 1, 0 and two new ones for photo 0, the result is on photos 1, 0, 0. An index into the old list
// must not be used on the new one.
QList<RoutePoint> replaceHoldsOfPhoto(const QList<RoutePoint>& points, int photoIndex, const QList<RoutePoint>& holds) {
  QList<RoutePoint> out;
  out.reserve(points.size() + holds.size());
  for (const RoutePoint& p : points)
    if (p.photoIndex != photoIndex) out.append(p);
  for (RoutePoint p : holds) {
    p.photoIndex = photoIndex;
    out.append(p);
  }
  return out;
}

// The enum value indexes the array without a range check, so it must be one of the declared
// enumerators.
QString holdTypeName(HoldType type) { return QString::fromLatin1(kHoldTypeNames[size_t(type)]); }
QString holdMarkerSizeName(HoldMarkerSize size) { return QString::fromLatin1(kSizeNames[size_t(size)]); }

// Edges are taken as stored, even when swapped or outside 0..1. Call normalized() before computing
// with them.
CropRect CropRect::fromMap(const Map& data) {
  return CropRect{numberOr(data.value(key("l")), 0), numberOr(data.value(key("t")), 0),
                  numberOr(data.value(key("r")), 1), numberOr(data.value(key("b")), 1)};
}

Map CropRect::toMap() const { return Map{{key("l"), l}, {key("t"), t}, {key("r"), r}, {key("b"), b}}; }

CropRect CropRect::fromJson(const QJsonObject& json) {
  const auto edge = [&json](const char* name, double fallback) {
    const QJsonValue v = json.value(QLatin1String(name));
    return v.isDouble() ? v.toDouble() : fallback;
  };
  return CropRect{edge("l", 0), edge("t", 0), edge("r", 1), edge("b", 1)};
}

QJsonObject CropRect::toJson() const {
  return QJsonObject{
      {QStringLiteral("l"), l}, {QStringLiteral("t"), t}, {QStringLiteral("r"), r}, {QStringLiteral("b"), b}};
}

CropRect CropRect::copyWith(const Changes& c) const {
  return CropRect{c.l.value_or(l), c.t.value_or(t), c.r.value_or(r), c.b.value_or(b)};
}

namespace {
// One axis of normalized(): `low` and `high` end 0..1, ordered and at least kMinSpan apart.
void normalizeAxis(double& low, double& high) {
  // The finite test has to come before the clamp: clamp01 would pass a NaN through, and would turn
  // an infinite edge into the nearest bound instead of the full photo's edge.
  low = std::isfinite(low) ? clamp01(low) : 0.0;
  high = std::isfinite(high) ? clamp01(high) : 1.0;
  // Swapping before the span is measured keeps the difference from being negative, so a crop
  // dragged the wrong way round keeps its size.
  if (low > high) std::swap(low, high);
  if (high - low < CropRect::kMinSpan) {
    // Widens about the middle, then shifts inwards if that passes the photo's edge. 0.50 and 0.54
    // have the middle 0.52 and become 0.47 and 0.57; 0.95 and 0.97 would start at 0.91, which is
    // limited to 0.9, and end at 1.0.
    low = std::clamp((low + high) / 2 - CropRect::kMinSpan / 2, 0.0, 1.0 - CropRect::kMinSpan);
    high = low + CropRect::kMinSpan;
  }
}
}  // namespace

CropRect CropRect::normalized() const {
  CropRect n = *this;
  normalizeAxis(n.l, n.r);
  normalizeAxis(n.t, n.b);
  return n;
}

QList<RoutePoint> RoutePoint::listFrom(const Value& value) {
  QList<RoutePoint> points;
  for (const Map& entry : FsParse::mapList(value)) {
    // fromMap puts a missing coordinate at 0.5, so without this test a damaged entry would show up
    // as a hold in the middle of the photo.
    if (!FsParse::doubleOrNull(entry.value(key("x"))) || !FsParse::doubleOrNull(entry.value(key("y")))) continue;
    points.append(fromMap(entry));
  }
  return points;
}

// Coordinates are clamped into the photo, and an unknown type or size becomes a medium movement
// hold. The photo index is not checked against the number of photos.
RoutePoint RoutePoint::fromMap(const Map& data) {
  RoutePoint p;
  p.x = clamp01(FsParse::doubleOrNull(data.value(key("x"))).value_or(0.5));
  p.y = clamp01(FsParse::doubleOrNull(data.value(key("y"))).value_or(0.5));
  p.type = byName(data.value(key("type")), kHoldTypeNames, HoldType::movement);
  p.size = byName(data.value(key("size")), kSizeNames, HoldMarkerSize::medium);
  p.photoIndex = int(FsParse::integer(data.value(key("photoIndex"))));
  p.outline = outlineFrom(data.value(key("outline")));
  return p;
}

Map RoutePoint::toMap() const {
  Map m{{key("x"), x},
        {key("y"), y},
        {key("type"), holdTypeName(type)},
        {key("size"), holdMarkerSizeName(size)},
        {key("photoIndex"), photoIndex}};
  // An outline with fewer than three vertices is left out, as outlineFrom would refuse it on
  // reading.
  if (outline && outline->size() >= kMinOutlineNumbers) {
    Array numbers;
    for (const double v : *outline) numbers.append(v);
    m.insert(key("outline"), Value(numbers));
  }
  return m;
}

// The new position is taken as given and not clamped; HoldEditSession::dragMove clamps it before
// the call.
RoutePoint RoutePoint::copyWith(const Changes& c) const {
  RoutePoint p = *this;
  if (c.x) p.x = *c.x;
  if (c.y) p.y = *c.y;
  if (c.type) p.type = *c.type;
  if (c.size) p.size = *c.size;
  if (c.photoIndex) p.photoIndex = *c.photoIndex;
  // The outline shifts by the same distance as the centre, x at even positions and y at odd ones.
  // Moving x from 0.5 to 0.6 takes an outline x of 0.3 to 0.4, but one of 0.95 stops at 1.0. That
  // flattening is lost shape: moving the copy back does not restore it.
  if (outline && (p.x != x || p.y != y)) {
    const double dx = p.x - x, dy = p.y - y;
    QList<double> moved = *outline;
    for (qsizetype i = 0; i < moved.size(); ++i) moved[i] = clamp01(moved[i] + (i % 2 == 0 ? dx : dy));
    p.outline = moved;
  }
  return p;
}

// An entry is kept only with a rectangle map and both URLs. The others are skipped one by one, so
// a damaged backup does not hide the rest. Edges missing inside the rectangle fall back to the
// full photo's.
QList<PhotoBackupInfo> PhotoBackupInfo::listFrom(const Value& value) {
  QList<PhotoBackupInfo> backups;
  if (value.type() != ValueType::Array) return backups;
  for (const Value& entry : value.toArray()) {
    if (entry.type() != ValueType::Map) continue;
    const Map& m = entry.toMap();
    const Value rect = m.value(key("rect"));
    if (rect.type() != ValueType::Map) continue;
    PhotoBackupInfo b;
    b.url = FsParse::string(m.value(key("url")));
    b.cropped = FsParse::string(m.value(key("cropped")));
    if (b.url.isEmpty() || b.cropped.isEmpty()) continue;
    b.rect = CropRect::fromMap(rect.toMap());
    b.until = FsParse::integer(m.value(key("until")));
    backups.append(b);
  }
  return backups;
}

Map PhotoBackupInfo::toMap() const {
  return Map{{key("url"), url}, {key("cropped"), cropped}, {key("rect"), Value(rect.toMap())}, {key("until"), until}};
}

ClimbingRoute ClimbingRoute::fromMap(const QString& id, const Map& data, std::optional<QDateTime> now) {
  // The clock is asked only when no time was passed in, which lets a caller fix the time for the
  // whole conversion.
  const QDateTime clock = now ? *now : platform::async::defaultScheduler().now();
  ClimbingRoute r;
  r.id = id;
  r.wallId = FsParse::string(data.value(key("wallId")));
  r.name = FsParse::string(data.value(key("name")));
  r.grade = FsParse::string(data.value(key("grade")));
  r.creatorId = FsParse::string(data.value(key("creatorId")));
  r.description = FsParse::stringOrNull(data.value(key("description")));
  const Value storedPoints = data.value(key("points"));
  r.points = RoutePoint::listFrom(storedPoints);
  const Value urls = data.value(key("imageUrls"));
  // An array wins even when it is empty; the single "imageUrl" is looked at only when "imageUrls"
  // is not an array.
  if (urls.type() == ValueType::Array) {
    r.imageUrls = FsParse::stringList(urls);
  } else if (const std::optional<QString> legacy = FsParse::nonEmpty(data.value(key("imageUrl")))) {
    r.imageUrls = {*legacy};
  }
  r.communityPhotoUrl = FsParse::nonEmpty(data.value(key("communityPhotoUrl")));
  if (r.communityPhotoUrl) {
    // A hold finds its photo by position in imageUrls, so once holds are stored the order must
    // stay and the community photo may only be appended. Without holds it goes first. With photos
    // a, b and community photo c, that gives a, b, c with holds and c, a, b without. The stored
    // array is asked, not the decoded points, so entries that could not be read still keep the
    // order.
    const bool hasHolds = storedPoints.type() == ValueType::Array && !storedPoints.toArray().isEmpty();
    const QString& community = *r.communityPhotoUrl;
    if (hasHolds) {
      if (!r.imageUrls.contains(community)) r.imageUrls.append(community);
    } else {
      QStringList merged{community};
      for (const QString& url : r.imageUrls)
        if (url != community) merged.append(url);
      r.imageUrls = merged;
    }
  }
  r.mapX = FsParse::doubleOrNull(data.value(key("mapX")));
  r.mapY = FsParse::doubleOrNull(data.value(key("mapY")));
  r.customMapImageUrl = FsParse::nonEmpty(data.value(key("customMapImageUrl")));
  r.templateId = FsParse::nonEmpty(data.value(key("templateId")));
  r.sectorId = FsParse::nonEmpty(data.value(key("sectorId")));
  r.sectorName = FsParse::nonEmpty(data.value(key("sectorName")));
  r.tags = FsParse::stringList(data.value(key("tags")));
  r.coAuthorIds = FsParse::stringList(data.value(key("coAuthorIds")));
  r.coAuthorNames = FsParse::personNames(data.value(key("coAuthorNames")));
  r.noMatching = flag(data.value(key("noMatching")));
  r.allFeet = flag(data.value(key("allFeet")));
  r.campus = flag(data.value(key("campus")));
  r.hidden = flag(data.value(key("hidden")));
  r.generator = flag(data.value(key("generator")));
  r.routeDate = FsParse::dateOrNull(data.value(key("routeDate")));
  r.creatorName = FsParse::personName(data.value(key("creatorName")));
  r.createdAt = createdAtOf(data.value(key("createdAt")), clock);
  r.visibleSince = serverTime(data.value(key("visibleSince")));
  r.gradeSetAt = serverTime(data.value(key("gradeSetAt")));
  // The author's own grade is taken only while "gradeByVotes" is true; otherwise authorGrade stays
  // unset even if the field is stored.
  if (flag(data.value(key("gradeByVotes")))) r.authorGrade = FsParse::nonEmpty(data.value(key("authorGrade")));
  r.photoBackups = PhotoBackupInfo::listFrom(data.value(key("photoBackups")));
  r.order = FsParse::integer(data.value(key("order")));
  return r;
}

// Leaves out the id, communityPhotoUrl, hidden, visibleSince, order, authorGrade, gradeSetAt and
// photoBackups. An unset description, map position, map image or setting date is written as null,
// while the keys further down are left out when unset.
Map ClimbingRoute::toMap() const {
  Map m;
  m.insert(key("wallId"), wallId);
  m.insert(key("name"), name);
  m.insert(key("grade"), grade);
  m.insert(key("description"), optionalText(description));
  Array holds;
  for (const RoutePoint& p : points) holds.append(Value(p.toMap()));
  m.insert(key("points"), Value(holds));
  // The community photo is stored in the route only when holds are marked on it as its first photo.
  Array urls;
  // Leaving the community photo out is undone by fromMap, which adds it again: a, c with holds is
  // written as a and read back as a, c. When c comes first and carries holds it has to be written,
  // because fromMap would otherwise append it last and the photo indexes would point at other
  // photos.
  const bool keepCommunity =
      communityPhotoUrl && !points.isEmpty() && !imageUrls.isEmpty() && imageUrls.first() == *communityPhotoUrl;
  for (const QString& url : imageUrls)
    if (keepCommunity || !communityPhotoUrl || url != *communityPhotoUrl) urls.append(url);
  m.insert(key("imageUrls"), Value(urls));
  m.insert(key("mapX"), optionalNumber(mapX));
  m.insert(key("mapY"), optionalNumber(mapY));
  m.insert(key("customMapImageUrl"), optionalText(customMapImageUrl));
  Array tagList;
  for (const QString& t : tags) tagList.append(t);
  m.insert(key("tags"), Value(tagList));
  m.insert(key("noMatching"), noMatching);
  m.insert(key("allFeet"), allFeet);
  m.insert(key("campus"), campus);
  // The setting date is stored as text, the creation time as a timestamp.
  m.insert(key("routeDate"), routeDate ? Value(isoText(*routeDate)) : Value());
  m.insert(key("creatorId"), creatorId);
  m.insert(key("creatorName"), creatorName);
  m.insert(key("createdAt"), Timestamp::fromDateTime(createdAt));
  if (generator) m.insert(key("generator"), true);
  if (templateId) m.insert(key("templateId"), *templateId);
  // Both lists are written together because they are paired by position. The names are neither
  // padded nor cut to the number of ids.
  if (!coAuthorIds.isEmpty()) {
    Array ids, names;
    for (const QString& id : coAuthorIds) ids.append(id);
    for (const QString& n : coAuthorNames) names.append(n);
    m.insert(key("coAuthorIds"), Value(ids));
    m.insert(key("coAuthorNames"), Value(names));
  }
  if (sectorId) m.insert(key("sectorId"), *sectorId);
  if (sectorName) m.insert(key("sectorName"), *sectorName);
  return m;
}

ClimbingRoute ClimbingRoute::copyWith(const Changes& c) const {
  ClimbingRoute r = *this;
  if (c.name) r.name = *c.name;
  if (c.grade) r.grade = *c.grade;
  // An optional field can be replaced here but not emptied, since an unset change means "keep".
  if (c.description) r.description = c.description;
  if (c.points) r.points = *c.points;
  if (c.imageUrls) r.imageUrls = *c.imageUrls;
  if (c.tags) r.tags = *c.tags;
  if (c.noMatching) r.noMatching = *c.noMatching;
  if (c.allFeet) r.allFeet = *c.allFeet;
  if (c.campus) r.campus = *c.campus;
  if (c.routeDate) r.routeDate = c.routeDate;
  // Comes after the assignment, so clearing wins when a new date is given as well.
  if (c.clearRouteDate) r.routeDate.reset();
  if (c.mapX) r.mapX = c.mapX;
  if (c.mapY) r.mapY = c.mapY;
  if (c.creatorId) r.creatorId = *c.creatorId;
  if (c.creatorName) r.creatorName = *c.creatorName;
  if (c.sectorId) r.sectorId = c.sectorId;
  if (c.sectorName) r.sectorName = c.sectorName;
  // Ids and names are replaced independently. Change both in the same call, or names end up beside
  // the wrong ids.
  if (c.coAuthorIds) r.coAuthorIds = *c.coAuthorIds;
  if (c.coAuthorNames) r.coAuthorNames = *c.coAuthorNames;
  return r;
}

QList<QPair<QString, QString>> ClimbingRoute::coAuthors() const {
  QList<QPair<QString, QString>> out;
  for (qsizetype i = 0; i < coAuthorIds.size(); ++i)
    out.append({coAuthorIds.at(i), i < coAuthorNames.size() ? coAuthorNames.at(i) : QString()});
  return out;
}

bool ClimbingRoute::isAuthor(const QString& uid) const {
  // Without this test an empty uid would match a route whose creatorId is empty.
  if (uid.isEmpty()) return false;
  return uid == creatorId || coAuthorIds.contains(uid);
}

}  // namespace dorv::routes
