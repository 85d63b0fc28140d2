/*
 * Converts wall templates to and from their stored maps and answers which zone a photo point lies
 * in. Coordinates are fractions of the photo with y growing downward, so "above" means a smaller
 * y. Reading is tolerant: fromMap() replaces, clamps or drops what it cannot use, so the geometry
 * code can count on finite numbers and a consistent profile. Zones are bounded by lines, or by a
 * drawn area that takes the line's place, and the hold counts and the list of gaps are worked out
 * from them on each call. Changes go through copyWith(), which leaves the original as it is.
 */
#include "features/generator/domain/wall_template.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/utils/fs_parse.h"
#include "features/holddetect/domain/hold_outline.h"

namespace dorv::generator {

namespace {

using core::FsParse;
using platform::docdb::Array;
using platform::docdb::ValueType;

constexpr int kMinHolds = 8;
constexpr int kMinHandHolds = 3;
// These limits count single numbers, x and y in turn: 48 values are 24 points, 6 values a
// triangle.
constexpr qsizetype kOutlineMaxValues = 48;
constexpr qsizetype kPolygonMinValues = 6;
constexpr qsizetype kAreaMaxValues = 80;

const ZoneLine kStartLoFallback{0.9, 0.9, false, true};
const ZoneLine kStartHiFallback{0.66, 0.66, false, true};
const ZoneLine kFeetFallback{0.84, 0.84, false, true};
const ZoneLine kTopFallback{0.2, 0.2, false, true};
const ReachCircle kReachDefault{0.5, 0.55, 0.3};

// NaN fails both comparisons and comes back unchanged, which is why the readers pass stored values
// through number() first.
double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Infinity and NaN count as missing, so they lead to the caller's fallback instead of spreading
// through the geometry.
std::optional<double> number(const Value& v) {
  const std::optional<double> d = FsParse::doubleOrNull(v);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

Array rounded(const QList<double>& values, int places) {
  Array out;
  out.reserve(values.size());
  for (double v : values) out.append(roundTo(v, places));
  return out;
}

// An unset value is stored as an explicit null; without places the number keeps its full
// precision.
Value optionalNumber(const std::optional<double>& v, std::optional<int> places) {
  if (!v) return Value(nullptr);
  return places ? roundTo(*v, *places) : *v;
}

Value optionalText(const std::optional<QString>& v) { return v ? Value(*v) : Value(nullptr); }

bool inArea(const Polygon& area, double x, double y) { return holddetect::polygonContains(area, x, y); }

// A missing or null entry means there is no such line, while an entry that is present but
// unreadable becomes the fallback line.
std::optional<ZoneLine> optionalLine(const Map& data, const QString& key, const ZoneLine& fallback) {
  const auto it = data.constFind(key);
  if (it == data.cend() || it->isNull()) return std::nullopt;
  return ZoneLine::fromMap(*it, fallback);
}

}  // namespace

// Halves round away from zero; 0.84567 to 4 places gives 0.8457.
double roundTo(double value, int places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

// ---- ZoneLine ----

double ZoneLine::valueAt(double x, double y) const { return left + (right - left) * (vertical ? y : x); }

// Signed distance along y, or along x for a vertical line; inStartBand() uses only the sign. On a
// line from 0.9 to 0.8 the value at x = 0.5 is 0.85, so y = 0.9 gives +0.05, below the line.
double ZoneLine::side(double x, double y) const { return (vertical ? x : y) - valueAt(x, y); }

// A point within rounding error of the line is on it: 0.8 + (0.9 - 0.8) * 0.5 is a hair above 0.85
// in binary, and a hold marked at 0.85 on that line lies on it.
constexpr double kOnLine = 1e-9;

// For a vertical line "above" means the side toRight points to. A point on the line counts as both
// above and below.
bool ZoneLine::isAbove(double x, double y) const {
  const double h = valueAt(x, y);
  if (!vertical) return y <= h + kOnLine;
  return toRight ? x >= h - kOnLine : x <= h + kOnLine;
}

bool ZoneLine::isBelow(double x, double y) const {
  const double h = valueAt(x, y);
  if (!vertical) return y >= h - kOnLine;
  return toRight ? x <= h + kOnLine : x >= h - kOnLine;
}

// The outline of the side that isAbove() accepts, as far as the photo's edges; for a line whose
// zone lies below, it is the opposite side.
std::array<QPointF, 4> ZoneLine::zonePolygon() const {
  if (!vertical) return {QPointF(0, 0), QPointF(1, 0), QPointF(1, right), QPointF(0, left)};
  if (toRight) return {QPointF(left, 0), QPointF(1, 0), QPointF(1, 1), QPointF(right, 1)};
  return {QPointF(0, 0), QPointF(left, 0), QPointF(right, 1), QPointF(0, 1)};
}

// The direction of the line is not among the changes and carries over.
ZoneLine ZoneLine::copyWith(const Changes& c) const {
  return ZoneLine{c.left.value_or(left), c.right.value_or(right), vertical, c.toRight.value_or(toRight)};
}

size_t qHash(const ZoneLine& line, size_t seed) {
  return qHashMulti(seed, line.left, line.right, line.vertical, line.toRight);
}

Map ZoneLine::toMap() const {
  Map m;
  m.insert(QStringLiteral("l"), roundTo(left, 4));
  m.insert(QStringLiteral("r"), roundTo(right, 4));
  // Only departures from what fromMap() assumes are written. A horizontal line does not store
  // toRight, which then reads back as true; the side tests do not look at it there.
  if (vertical) {
    m.insert(QStringLiteral("v"), true);
    if (!toRight) m.insert(QStringLiteral("z"), -1);
  }
  return m;
}

ZoneLine ZoneLine::fromMap(const Value& stored, const ZoneLine& fallback) {
  if (stored.type() != ValueType::Map) return fallback;
  const Map& m = stored.toMap();
  const std::optional<double> l = number(m.value(QStringLiteral("l")));
  const std::optional<double> r = number(m.value(QStringLiteral("r")));
  // One unreadable end discards the whole line, since half a stored line joined to half a fallback
  // would be neither.
  if (!l || !r) return fallback;
  const Value v = m.value(QStringLiteral("v"));
  const bool vertical = v.type() == ValueType::Boolean && v.toBool();
  const bool toRight = FsParse::integer(m.value(QStringLiteral("z")), 1) >= 0;
  return ZoneLine{clampTo(*l, 0, 1), clampTo(*r, 0, 1), vertical, toRight};
}

// ---- WallSection, ReachCircle ----

WallSection WallSection::copyWith(std::optional<double> newLength, std::optional<double> newAngleDeg) const {
  return WallSection{newLength.value_or(length), newAngleDeg.value_or(angleDeg)};
}

ReachCircle ReachCircle::copyWith(const Changes& c) const {
  return ReachCircle{c.x.value_or(x), c.y.value_or(y), c.r.value_or(r)};
}

Map ReachCircle::toMap() const {
  return Map{
      {QStringLiteral("x"), roundTo(x, 4)}, {QStringLiteral("y"), roundTo(y, 4)}, {QStringLiteral("r"), roundTo(r, 4)}};
}

// Here each number falls back on its own. The radius range is the one
// WallGeometry::radiusForMeters() searches.
ReachCircle ReachCircle::fromMap(const Value& stored) {
  if (stored.type() != ValueType::Map) return kReachDefault;
  const Map& m = stored.toMap();
  const double x = number(m.value(QStringLiteral("x"))).value_or(kReachDefault.x);
  const double y = number(m.value(QStringLiteral("y"))).value_or(kReachDefault.y);
  const double r = number(m.value(QStringLiteral("r"))).value_or(kReachDefault.r);
  return ReachCircle{clampTo(x, 0, 1), clampTo(y, 0, 1), clampTo(r, 0.05, 0.75)};
}

// ---- TemplateHold ----

double TemplateHold::photoRadius() const {
  // The radius of a circle with the outline's area: an area of 0.000804 gives 0.016. An outline
  // without area falls through to the size table.
  if (outline && outline->size() / 2 >= 3) {
    const double r = std::sqrt(holddetect::polygonArea(*outline) / std::numbers::pi);
    if (r > 0) return r;
  }
  static constexpr double kBySize[] = {0.008, 0.016, 0.03};
  // The clamp keeps the index inside the table whatever size a hold built in code carries.
  return kBySize[std::clamp(size, 0, 2)];
}

TemplateHold TemplateHold::copyWith(const Changes& c) const {
  TemplateHold h = *this;
  if (c.grip) h.grip = *c.grip;
  h.x = c.x.value_or(x);
  h.y = c.y.value_or(y);
  // Either coordinate moves the outline: a hold moved only up or down keeps its outline around it.
  if (outline && (c.x || c.y)) {
    const double dx = h.x - x;
    const double dy = h.y - y;
    Polygon moved;
    moved.reserve(outline->size());
    // Even positions are x values and odd ones y values. Each is clamped by itself, so an outline
    // pushed over the photo's edge is flattened there.
    for (qsizetype i = 0; i < outline->size(); ++i)
      moved.append(clampTo(outline->at(i) + (i % 2 == 0 ? dx : dy), 0, 1));
    h.outline = std::move(moved);
  }
  return h;
}

Map TemplateHold::toMap() const {
  Map m;
  m.insert(QStringLiteral("x"), roundTo(x, 4));
  m.insert(QStringLiteral("y"), roundTo(y, 4));
  m.insert(QStringLiteral("d"), int(grip));
  // The middle size is left out because fromMap() reads a missing size as 1.
  if (size != 1) m.insert(QStringLiteral("r"), size);
  if (outline) m.insert(QStringLiteral("o"), rounded(*outline, 4));
  return m;
}

// Only a missing or unreadable position loses the hold; other bad fields get defaults or, for the
// outline, are dropped.
std::optional<TemplateHold> TemplateHold::fromMap(const Value& stored) {
  if (stored.type() != ValueType::Map) return std::nullopt;
  const Map& m = stored.toMap();
  const std::optional<double> x = number(m.value(QStringLiteral("x")));
  const std::optional<double> y = number(m.value(QStringLiteral("y")));
  if (!x || !y) return std::nullopt;
  TemplateHold h;
  h.x = clampTo(*x, 0, 1);
  h.y = clampTo(*y, 0, 1);
  // Clamped before the cast, so a stored number out of range cannot produce a grip value outside
  // 0..2.
  h.grip = HoldGrip(std::clamp<qint64>(FsParse::integer(m.value(QStringLiteral("d")), 1), 0, 2));
  h.size = int(std::clamp<qint64>(FsParse::integer(m.value(QStringLiteral("r")), 1), 0, 2));
  const Value o = m.value(QStringLiteral("o"));
  if (o.type() == ValueType::Array) {
    const Array& values = o.toArray();
    if (values.size() >= kPolygonMinValues && values.size() % 2 == 0) {
      Polygon outline;
      // Longer outlines are cut to their first 24 points. The limit is even, so no x is left
      // without its y.
      const qsizetype used = std::min(values.size(), kOutlineMaxValues);
      outline.reserve(used);
      bool readable = true;
      // One unreadable number gives up the whole outline, because skipping it would swap x and y
      // in everything after it.
      for (qsizetype i = 0; i < used && readable; ++i) {
        const std::optional<double> v = number(values[i]);
        if (v)
          outline.append(clampTo(*v, 0, 1));
        else
          readable = false;
      }
      if (readable && outline.size() >= kPolygonMinValues) h.outline = std::move(outline);
    }
  }
  return h;
}

// ---- WallTemplate: derived values ----

double WallTemplate::totalLengthM() const {
  double sum = 0;
  for (const WallSection& s : sections) sum += s.length;
  return sum;
}

int WallTemplate::feetHolds() const {
  return countWhere([this](const TemplateHold& h) { return inFeetZone(h.x, h.y); });
}

int WallTemplate::topHolds() const {
  return countWhere([this](const TemplateHold& h) { return inTopZone(h.x, h.y); });
}

int WallTemplate::handHolds() const { return int(holds.size()) - feetHolds() - topHolds(); }

// An empty list means nothing is missing.
QList<TemplateGap> WallTemplate::missing() const {
  QList<TemplateGap> gaps;
  if (name.trimmed().isEmpty()) gaps.append(TemplateGap::name);
  if (!hasPhoto()) gaps.append(TemplateGap::photo);
  const bool enoughHolds = holds.size() >= kMinHolds;
  if (!enoughHolds) gaps.append(TemplateGap::fewHolds);
  // The zone gaps are reported only once there are a photo and 8 holds; until then fewHolds or
  // photo stands alone for them.
  if (hasPhoto() && enoughHolds) {
    if (topHolds() == 0) gaps.append(TemplateGap::noTopHold);
    if (handHolds() < kMinHandHolds) gaps.append(TemplateGap::fewHandHolds);
  }
  return gaps;
}

// "  blue   wall " becomes "Blue wall". The first character may be touched only after the check
// for an empty string.
QString WallTemplate::cleanName(const QString& typed) {
  QString s = typed.simplified();
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

// ---- WallTemplate: zones ----

bool WallTemplate::inStartZone(double x, double y) const {
  // A drawn area replaces the band completely: a point inside the band but outside the area is not
  // in the start zone. The feet and top zones treat their lines the same way.
  if (startArea) return inArea(*startArea, x, y);
  return inStartBand(x, y);
}

bool WallTemplate::inStartBand(double x, double y) const {
  // The band needs both lines; with one missing no point is in it.
  if (!startLo || !startHi) return false;
  // The signs differ only between the lines, whichever of them is higher, and zero is on a line.
  // With lines at 0.9 and 0.66, y = 0.8 gives -0.1 * 0.14, inside, and y = 0.95 gives 0.05 * 0.29,
  // outside.
  return startLo->side(x, y) * startHi->side(x, y) <= 0;
}

bool WallTemplate::inFeetZone(double x, double y) const {
  if (feetArea) return inArea(*feetArea, x, y);
  return feet.isBelow(x, y);
}

bool WallTemplate::inTopZone(double x, double y) const {
  if (topArea) return inArea(*topArea, x, y);
  return top.isAbove(x, y);
}

// ---- WallTemplate: copies ----

WallTemplate WallTemplate::copyWith(const Changes& c) const {
  // An unset change keeps the current value, so an optional field cannot be emptied by leaving it
  // out; that takes the clear flags.
  WallTemplate t = *this;
  if (c.name) t.name = *c.name;
  if (c.mapX) t.mapX = c.mapX;
  if (c.mapY) t.mapY = c.mapY;
  if (c.startLo) t.startLo = c.startLo;
  if (c.startHi) t.startHi = c.startHi;
  if (c.startArea) t.startArea = c.startArea;
  if (c.feetArea) t.feetArea = c.feetArea;
  if (c.topArea) t.topArea = c.topArea;
  // The clear flags come after the assignments and so win over a new area given in the same
  // change.
  if (c.clearStartArea) t.startArea.reset();
  if (c.clearFeetArea) t.feetArea.reset();
  if (c.clearTopArea) t.topArea.reset();
  if (c.photoUrl) t.photoUrl = *c.photoUrl;
  if (c.photoW) t.photoW = *c.photoW;
  if (c.photoH) t.photoH = *c.photoH;
  // Takes all four camera values from the change, including unset ones, so nothing of the previous
  // camera remains; otherwise only the given values are replaced.
  if (c.clearCamera) {
    t.camMake = c.camMake;
    t.camModel = c.camModel;
    t.focalMm = c.focalMm;
    t.focal35 = c.focal35;
  } else {
    if (c.camMake) t.camMake = c.camMake;
    if (c.camModel) t.camModel = c.camModel;
    if (c.focalMm) t.focalMm = c.focalMm;
    if (c.focal35) t.focal35 = c.focal35;
  }
  if (c.wideLens) t.wideLens = *c.wideLens;
  if (c.bounds) t.bounds = *c.bounds;
  if (c.sections) t.sections = *c.sections;
  if (c.reach) t.reach = *c.reach;
  if (c.holds) t.holds = *c.holds;
  if (c.feet) t.feet = *c.feet;
  if (c.top) t.top = *c.top;
  return t;
}

// ---- WallTemplate: document ----

Map WallTemplate::toMap() const {
  // The id, routeCount, createdAt and updatedAt are not written, although fromMap() takes them in,
  // so a template rebuilt from this map alone lacks them.
  Map m;
  m.insert(QStringLiteral("v"), 1);
  m.insert(QStringLiteral("wallId"), wallId);
  m.insert(QStringLiteral("authorId"), authorId);
  m.insert(QStringLiteral("name"), name);
  m.insert(QStringLiteral("mapX"), optionalNumber(mapX, 4));
  m.insert(QStringLiteral("mapY"), optionalNumber(mapY, 4));
  // Unset lines and areas are left out rather than stored as null; the reader treats both alike.
  if (startLo) m.insert(QStringLiteral("startLo"), startLo->toMap());
  if (startHi) m.insert(QStringLiteral("startHi"), startHi->toMap());
  if (startArea) m.insert(QStringLiteral("startArea"), rounded(*startArea, 4));
  if (feetArea) m.insert(QStringLiteral("feetArea"), rounded(*feetArea, 4));
  if (topArea) m.insert(QStringLiteral("topArea"), rounded(*topArea, 4));
  m.insert(QStringLiteral("authorName"), authorName);
  m.insert(QStringLiteral("photoUrl"), photoUrl);
  m.insert(QStringLiteral("photoW"), photoW);
  m.insert(QStringLiteral("photoH"), photoH);
  m.insert(QStringLiteral("camMake"), optionalText(camMake));
  m.insert(QStringLiteral("camModel"), optionalText(camModel));
  m.insert(QStringLiteral("focalMm"), optionalNumber(focalMm, std::nullopt));
  m.insert(QStringLiteral("focal35"), optionalNumber(focal35, std::nullopt));
  if (wideLens) m.insert(QStringLiteral("wideLens"), true);
  m.insert(QStringLiteral("bounds"), rounded(bounds, 4));
  // Sections are stored as two parallel lists matched by index, so both must be filled in the same
  // order.
  Array lengths;
  Array angles;
  for (const WallSection& s : sections) {
    lengths.append(roundTo(s.length, 2));
    angles.append(roundTo(s.angleDeg, 1));
  }
  m.insert(QStringLiteral("lengths"), lengths);
  m.insert(QStringLiteral("angles"), angles);
  m.insert(QStringLiteral("reach"), reach.toMap());
  Array holdMaps;
  holdMaps.reserve(holds.size());
  for (const TemplateHold& h : holds) holdMaps.append(h.toMap());
  m.insert(QStringLiteral("holds"), holdMaps);
  m.insert(QStringLiteral("feet"), feet.toMap());
  m.insert(QStringLiteral("top"), top.toMap());
  return m;
}

// Unreadable entries are skipped and later ones move up, so callers have to check the count before
// they match values by position.
QList<double> WallTemplate::doubles(const Value& stored) {
  QList<double> out;
  if (stored.type() != ValueType::Array) return out;
  for (const Value& v : stored.toArray())
    if (const std::optional<double> d = number(v)) out.append(*d);
  return out;
}

std::optional<Polygon> WallTemplate::area(const Value& stored) {
  QList<double> values = doubles(stored);
  // One bad value among 8 leaves 7, an odd count, and the area is refused. Unlike a hold's
  // outline, an area that is too long is refused too, not cut.
  if (values.size() < kPolygonMinValues || values.size() % 2 != 0 || values.size() > kAreaMaxValues)
    return std::nullopt;
  // Corners may lie up to half a photo outside the picture, so an area can reach past its edges.
  for (double& v : values) v = clampTo(v, -0.5, 1.5);
  return values;
}

WallTemplate WallTemplate::fromMap(const QString& id, const Map& data) {
  WallTemplate t;
  t.id = id;
  // A template without a wall of its own falls back to the document's id.
  t.wallId = FsParse::nonEmpty(data.value(QStringLiteral("wallId"))).value_or(id);
  t.authorId = FsParse::string(data.value(QStringLiteral("authorId")));
  t.name = FsParse::string(data.value(QStringLiteral("name")));
  // An unreadable coordinate stays unset instead of becoming 0, which would be a real place on the
  // map's edge.
  const auto mapCoordinate = [&data](const QString& key) -> std::optional<double> {
    const std::optional<double> v = number(data.value(key));
    if (!v) return std::nullopt;
    return clampTo(*v, 0, 1);
  };
  t.mapX = mapCoordinate(QStringLiteral("mapX"));
  t.mapY = mapCoordinate(QStringLiteral("mapY"));
  t.startLo = optionalLine(data, QStringLiteral("startLo"), kStartLoFallback);
  t.startHi = optionalLine(data, QStringLiteral("startHi"), kStartHiFallback);
  t.startArea = area(data.value(QStringLiteral("startArea")));
  t.feetArea = area(data.value(QStringLiteral("feetArea")));
  t.topArea = area(data.value(QStringLiteral("topArea")));
  t.routeCount = FsParse::integer(data.value(QStringLiteral("routeCount")));
  t.createdAt = FsParse::dateOrNull(data.value(QStringLiteral("createdAt")));
  t.updatedAt = FsParse::dateOrNull(data.value(QStringLiteral("updatedAt")));
  t.authorName = FsParse::personName(data.value(QStringLiteral("authorName")));
  t.photoUrl = FsParse::string(data.value(QStringLiteral("photoUrl")));
  t.photoW = int(FsParse::integer(data.value(QStringLiteral("photoW"))));
  t.photoH = int(FsParse::integer(data.value(QStringLiteral("photoH"))));
  t.camMake = FsParse::nonEmpty(data.value(QStringLiteral("camMake")));
  t.camModel = FsParse::nonEmpty(data.value(QStringLiteral("camModel")));
  t.focalMm = number(data.value(QStringLiteral("focalMm")));
  t.focal35 = number(data.value(QStringLiteral("focal35")));
  t.wideLens = FsParse::boolean(data.value(QStringLiteral("wideLens")));

  QList<double> bounds = doubles(data.value(QStringLiteral("bounds")));
  // Clamped before the order is checked, so two bounds beyond 1 both become 1 and fail as equal.
  for (double& b : bounds) b = clampTo(b, 0, 1);
  const QList<double> lengths = doubles(data.value(QStringLiteral("lengths")));
  const QList<double> angles = doubles(data.value(QStringLiteral("angles")));
  QList<WallSection> sections;
  // A missing angle means a vertical section, and surplus angles are ignored. The lower limit on
  // the length matters to WallGeometry::_hit(), which divides by it.
  for (qsizetype i = 0; i < lengths.size(); ++i)
    sections.append(WallSection{clampTo(lengths[i], 0.1, 30), clampTo(i < angles.size() ? angles[i] : 0, -45, 80)});
  bool valid = !sections.isEmpty() && bounds.size() == sections.size() + 1;
  // Bounds must fall strictly from the floor line to the top; equal or rising ones would give a
  // section no height in the photo.
  for (qsizetype i = 1; valid && i < bounds.size(); ++i) valid = bounds[i] < bounds[i - 1];
  if (valid) {
    t.bounds = std::move(bounds);
    t.sections = std::move(sections);
  } else {
    // Bounds and sections are replaced together, as they only make sense as a pair. WallGeometry
    // falls back to the same profile.
    t.bounds = {0.93, 0.07};
    t.sections = {WallSection{4.0, 30.0}};
  }

  t.reach = ReachCircle::fromMap(data.value(QStringLiteral("reach")));
  const Value holds = data.value(QStringLiteral("holds"));
  // Holds that cannot be read are left out and the others keep their order, so a hold's index may
  // differ from its place in the stored list.
  if (holds.type() == ValueType::Array) {
    t.holds.reserve(holds.toArray().size());
    for (const Value& h : holds.toArray())
      if (std::optional<TemplateHold> hold = TemplateHold::fromMap(h)) t.holds.append(std::move(*hold));
  }
  // Feet and top lines exist in every template, so a missing entry gives the fallback line, unlike
  // the start lines, which may be absent.
  t.feet = ZoneLine::fromMap(data.value(QStringLiteral("feet")), kFeetFallback);
  t.top = ZoneLine::fromMap(data.value(QStringLiteral("top")), kTopFallback);
  return t;
}

}  // namespace dorv::generator
