/*
 * Turns the stored fields of one competition boulder into the field map of a wall route, without
 * reading or writing the database itself. migratedRouteFields builds the map from the boulder and
 * a context holding what is the same for the whole run, while coAuthorsOf, routesMapImage and
 * migratedRouteId work out the co-authors, map image and document id separately. Stored values are
 * treated as loosely typed: each is checked by its type, then converted, defaulted or dropped, so
 * a malformed field does not stop the conversion. The functions share no mutable state.
 */
#include "features/competitions/data/route_migration_plan.h"

#include <cmath>

#include "core/utils/fs_parse.h"
#include "features/routes/backend/route_fields.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using docdb::ValueType;

constexpr int kMaxRouteCoAuthors = 3;
// Outline limits count single numbers, not points: 6 numbers make three pairs and 240 make 120.
constexpr qsizetype kMinOutlineNumbers = 6;
constexpr qsizetype kMaxOutlineNumbers = 240;

QString planKey(const char* name) { return QString::fromLatin1(name); }

// Absent, non-text and blank values all come back as nullopt, so callers need one test before
// applying their default.
std::optional<QString> trimmedText(const Value& v) {
  if (v.type() != ValueType::String) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Text entries of a list, trimmed, blank ones dropped.
docdb::Array textList(const Value& v) {
  docdb::Array out;
  if (v.type() != ValueType::Array) return out;
  for (const Value& entry : v.toArray())
    if (const std::optional<QString> t = trimmedText(entry)) out.append(Value(*t));
  return out;
}

// Text must be a whole number: " 2 " gives 2, while "2.5" gives nullopt. Doubles are tested for
// NaN and infinity first, since those have no integer value.
std::optional<qint64> wholeNumberOf(const Value& v) {
  if (v.isNumber()) {
    if (v.type() == ValueType::Double && !std::isfinite(v.toDouble())) return std::nullopt;
    return v.toInt();
  }
  if (v.type() != ValueType::String) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// A stored timestamp passes through unchanged and ISO text is converted to one. Anything else,
// including unparsable text, falls back to the route date, so the result is always a timestamp.
Value createdAtOf(const Value& raw, const QDateTime& routeDate) {
  if (raw.type() == ValueType::Timestamp) return raw;
  if (raw.type() == ValueType::String) {
    QDateTime parsed = QDateTime::fromString(raw.toString().trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(raw.toString().trimmed(), Qt::ISODate);
    if (parsed.isValid()) return Value(docdb::Timestamp::fromDateTime(parsed));
  }
  return Value(docdb::Timestamp::fromDateTime(routeDate));
}

}  // namespace

// Names are matched to ids by position in the source lists, so a skipped id skips its name too.
// With author A, ids A, B, B, C and names a, b, b, c give B, C and b, c. The limit counts accepted
// ids, so skipped ones use up no place. An id without a name gets an empty one, which keeps both
// lists the same length.
RouteCoAuthors coAuthorsOf(const Map& boulder, const QString& authorId, const QSet<QString>& refused) {
  const QStringList ids = core::FsParse::stringList(boulder.value(planKey("coAuthorIds")));
  const QStringList names = core::FsParse::stringList(boulder.value(planKey("coAuthorNames")));
  RouteCoAuthors out;
  for (qsizetype i = 0; i < ids.size() && out.ids.size() < kMaxRouteCoAuthors; ++i) {
    const QString& id = ids.at(i);
    if (id == authorId || refused.contains(id) || out.ids.contains(id)) continue;
    out.ids.append(id);
    out.names.append(i < names.size() ? names.at(i) : QString());
  }
  return out;
}

std::optional<double> coordinateOf(const Value& raw) {
  if (raw.isNumber()) {
    const double d = raw.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (raw.type() != ValueType::String) return std::nullopt;
  bool ok = false;
  // A decimal comma is accepted: "0,25" reads as 0.25. Text with both separators, such as
  // "1,234.5", turns into "1.234.5" and is rejected.
  const double d = raw.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Rebuilds each point from the known keys alone, so other keys are not carried over. The order of
// the kept points is unchanged.
docdb::Array sanitizeRoutePoints(const Value& raw) {
  docdb::Array out;
  if (raw.type() != ValueType::Array) return out;
  for (const Value& entry : raw.toArray()) {
    if (entry.type() != ValueType::Map) continue;
    const Map& m = entry.toMap();
    const std::optional<double> x = coordinateOf(m.value(planKey("x")));
    const std::optional<double> y = coordinateOf(m.value(planKey("y")));
    // A point needs both coordinates; the remaining keys are optional and are left out when
    // unusable.
    if (!x || !y) continue;
    Map point{{planKey("x"), *x}, {planKey("y"), *y}};
    for (const char* name : {"type", "size"}) {
      const Value v = m.value(planKey(name));
      const QString t = (v.type() == ValueType::String ? v.toString() : core::FsParse::textForm(v)).trimmed();
      if (!v.isNull() && !t.isEmpty()) point.insert(planKey(name), t);
    }
    if (const std::optional<qint64> index = wholeNumberOf(m.value(planKey("photoIndex"))))
      point.insert(planKey("photoIndex"), *index);
    const Value outline = m.value(planKey("outline"));
    if (outline.type() == ValueType::Array) {
      docdb::Array numbers;
      for (const Value& n : outline.toArray())
        if (n.isNumber() && std::isfinite(n.toDouble())) numbers.append(Value(n.toDouble()));
      const qsizetype count = numbers.size();
      // An outline with an odd count or outside the limits is left out whole, but its point is
      // still kept.
      if (count % 2 == 0 && count >= kMinOutlineNumbers && count <= kMaxOutlineNumbers)
        point.insert(planKey("outline"), numbers);
    }
    out.append(Value(point));
  }
  return out;
}

// Returns the map image the routes must carry themselves, or nullopt when the wall's own map
// serves. Without a wall map the competition's image is used, if there is one. With both, it is
// kept only if it differs and was not taken from this same wall.
std::optional<QString> routesMapImage(const CompetitionEntity& comp, const std::optional<QString>& wallMapImageUrl,
                                      const QString& wallId) {
  const auto clean = [](const std::optional<QString>& url) -> std::optional<QString> {
    if (!url || url->trimmed().isEmpty()) return std::nullopt;
    return url->trimmed();
  };
  const std::optional<QString> wallMap = clean(wallMapImageUrl);
  const std::optional<QString> compMap = clean(comp.mapImageUrl);
  if (!wallMap) return compMap;
  if (!compMap || *compMap == *wallMap) return std::nullopt;
  // A map taken from this wall may differ from the wall's present one; the routes then follow the
  // wall instead of keeping the earlier image.
  if (comp.mapFromWall && comp.wallId() == wallId) return std::nullopt;
  return compMap;
}

// Length is counted in UTF-16 units, so the result can be one unit shorter than the limit.
QString migratedRouteName(const QString& name) {
  if (name.size() <= routes::kRouteNameMaxLength) return name;
  // Never half a character: a cut inside a surrogate pair drops the pair.
  qsizetype end = routes::kRouteNameMaxLength;
  if (name.at(end - 1).isHighSurrogate()) --end;
  return name.left(end);
}

// The id depends only on its two inputs, so migrating the same boulder again yields the same route
// id.
QString migratedRouteId(const QString& compId, const QString& boulderId) {
  return compId + QLatin1Char('_') + boulderId;
}

// The position counts from zero and matters only for a boulder without a usable name: position 0
// asks for default name 1.
Map migratedRouteFields(const Map& boulder, int position, const RouteMigrationContext& context,
                        const std::optional<RouteCoAuthors>& coAuthors) {
  const std::optional<QString> name = trimmedText(boulder.value(planKey("name")));
  const std::optional<QString> grade = trimmedText(boulder.value(planKey("grade")));
  const std::optional<QString> description = trimmedText(boulder.value(planKey("description")));
  const auto coordinate = [&](const char* k) -> Value {
    const std::optional<double> d = coordinateOf(boulder.value(planKey(k)));
    return d ? Value(*d) : Value();
  };
  // Only a stored boolean true sets a flag; a missing value, the number 1 or the text "true" gives
  // false.
  const auto flag = [&](const char* k) {
    const Value v = boulder.value(planKey(k));
    return v.type() == ValueType::Boolean && v.toBool();
  };
  // The name is shortened after context.routeName has run, so the limit holds for whatever that
  // returns. The route date is stored as local-time text, whereas createdAt is a timestamp.
  Map route{
      {planKey("wallId"), context.wallId},
      {planKey("name"), migratedRouteName(context.routeName(name ? *name : context.defaultBoulderName(position + 1)))},
      {planKey("grade"), grade ? *grade : QStringLiteral("6A")},
      {planKey("description"), description ? Value(*description) : Value()},
      {planKey("points"), sanitizeRoutePoints(boulder.value(planKey("points")))},
      {planKey("imageUrls"), textList(boulder.value(planKey("photoUrls")))},
      {planKey("mapX"), coordinate("mapX")},
      {planKey("mapY"), coordinate("mapY")},
      {planKey("customMapImageUrl"), context.customMapImageUrl ? Value(*context.customMapImageUrl) : Value()},
      {planKey("tags"), textList(boulder.value(planKey("tags")))},
      {planKey("noMatching"), flag("noMatching")},
      {planKey("allFeet"), flag("allFeet")},
      {planKey("campus"), flag("campus")},
      {planKey("routeDate"), context.routeDate.toLocalTime().toString(Qt::ISODateWithMs)},
      {planKey("creatorId"), context.authorId},
      {planKey("creatorName"), context.authorName},
      {planKey("createdAt"), createdAtOf(boulder.value(planKey("createdAt")), context.routeDate)},
      {planKey("sourceCompetitionId"), context.compId},
  };
  // Without a value both co-author keys stay absent; an empty value still writes two empty lists.
  if (coAuthors) {
    docdb::Array ids;
    docdb::Array names;
    for (const QString& id : coAuthors->ids) ids.append(Value(id));
    for (const QString& n : coAuthors->names) names.append(Value(n));
    route.insert(planKey("coAuthorIds"), ids);
    route.insert(planKey("coAuthorNames"), names);
  }
  return route;
}

}  // namespace dorv::competitions
