/*
 * Turns the generator's enumerations into text and supplies the value operations of the options: a
 * changed copy, equality and hashing. The name tables are indexed by the enumerators' numbers, so
 * tables and enums must keep the same order. copyWith, operator== and qHash list the option fields
 * by hand; a new field has to be added to the first two, and to the hash where it should count.
 */
#include "features/generator/domain/generator_options.h"

#include <QHashFunctions>

#include <algorithm>

namespace dorv::generator {

namespace {

// N comes from the table itself, so a value past its end, or a negative one, which turns into a
// huge size_t, gives an empty string instead of a read outside the table.
template <typename E, std::size_t N>
QString nameIn(E value, const char* const (&names)[N]) {
  const auto i = static_cast<std::size_t>(value);
  return i < N ? QString::fromLatin1(names[i]) : QString();
}

constexpr const char* kFeetRules[] = {"tracking", "allFeet"};
constexpr const char* kShapes[] = {"direct",     "diagonalLeft", "diagonalRight", "arc",
                                   "reverseArc", "zigzag",       "random",        "custom"};
constexpr const char* kRoles[] = {"start", "move", "foot", "dynoFoot", "top", "zone"};
constexpr const char* kNotes[] = {"zoneTooShort", "mediumGripUsed", "noFeetHolds", "secondFootMissing", "dynoMissing"};
constexpr const char* kFailures[] = {"fewHolds", "cannotBuild", "unexpected"};

QString dotted(const char* type, const QString& name) { return QString::fromLatin1(type) + QLatin1Char('.') + name; }

}  // namespace

QString nameOf(FeetRule value) { return nameIn(value, kFeetRules); }
QString nameOf(RouteShape value) { return nameIn(value, kShapes); }
QString nameOf(GenNote value) { return nameIn(value, kNotes); }
QString toString(FeetRule value) { return dotted("FeetRule", nameOf(value)); }
QString toString(RouteShape value) { return dotted("RouteShape", nameOf(value)); }
QString toString(GenRole value) { return dotted("GenRole", nameIn(value, kRoles)); }
QString toString(GenNote value) { return dotted("GenNote", nameOf(value)); }
QString toString(GenFailure value) { return dotted("GenFailure", nameIn(value, kFailures)); }

// Level 3 gives 3 / 15 = 0.2. The clamp holds a fine level outside 0..15 to the ends, so 16 gives
// 1.
double GeneratorOptions::t() const { return std::clamp(effectiveLevel() / 15.0, 0.0, 1.0); }

GeneratorOptions GeneratorOptions::copyWith(const Changes& c) const {
  GeneratorOptions o = *this;
  if (c.bulge) o.bulge = *c.bulge;
  if (c.campus) o.campus = *c.campus;
  if (c.corridor) o.corridor = *c.corridor;
  if (c.customPath) o.customPath = *c.customPath;
  if (c.density) o.density = *c.density;
  if (c.dyno) o.dyno = *c.dyno;
  if (c.feet) o.feet = *c.feet;
  if (c.feetAngle) o.feetAngle = *c.feetAngle;
  // An unset fineLevel in the changes means "keep", so going back to the whole level needs a flag
  // of its own.
  if (c.clearFineLevel)
    o.fineLevel.reset();
  else if (c.fineLevel)
    o.fineLevel = *c.fineLevel;
  if (c.level) o.level = *c.level;
  if (c.shape) o.shape = *c.shape;
  if (c.startFeet) o.startFeet = *c.startFeet;
  if (c.startHands) o.startHands = *c.startHands;
  if (c.tops) o.tops = *c.tops;
  if (c.zone) o.zone = *c.zone;
  return o;
}

// Compares coordinates exactly: QPointF's own == allows a small tolerance, so paths that differ
// slightly would count as the same.
bool GeneratorOptions::_samePath(const QList<QPointF>& a, const QList<QPointF>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].x() != b[i].x() || a[i].y() != b[i].y()) return false;
  return true;
}

bool GeneratorOptions::operator==(const GeneratorOptions& o) const {
  return level == o.level && feet == o.feet && startHands == o.startHands && startFeet == o.startFeet &&
         shape == o.shape && tops == o.tops && zone == o.zone && corridor == o.corridor && bulge == o.bulge &&
         density == o.density && feetAngle == o.feetAngle && dyno == o.dyno && campus == o.campus &&
         _samePath(customPath, o.customPath) && fineLevel == o.fineLevel;
}

// Has to give equal options equal hashes, so it may use no more than operator== compares. Paths of
// one length that differ just in their points share a hash, and operator== tells them apart.
size_t qHash(const GeneratorOptions& o, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, o.level);
  seed = combine(seed, static_cast<int>(o.feet));
  seed = combine(seed, o.startHands);
  seed = combine(seed, o.startFeet);
  seed = combine(seed, static_cast<int>(o.shape));
  seed = combine(seed, o.tops);
  seed = combine(seed, o.zone);
  seed = combine(seed, o.fineLevel.has_value());
  if (o.fineLevel) seed = combine(seed, *o.fineLevel);
  seed = combine(seed, o.corridor);
  seed = combine(seed, o.bulge);
  seed = combine(seed, o.customPath.size());
  seed = combine(seed, o.density);
  seed = combine(seed, o.feetAngle);
  seed = combine(seed, o.dyno);
  seed = combine(seed, o.campus);
  return seed;
}

// The zone hold is one of the moves under another role, so it counts too.
int GeneratedRoute::handMoves() const {
  return int(std::count_if(points.cbegin(), points.cend(),
                           [](const GenPoint& p) { return p.role == GenRole::move || p.role == GenRole::zone; }));
}

GeneratedRoute GeneratedRoute::failedWith(GenFailure why, qint64 seed, GeneratorOptions options) {
  GeneratedRoute r;
  r.seed = seed;
  r.options = std::move(options);
  r.failure = why;
  return r;
}

}  // namespace dorv::generator
