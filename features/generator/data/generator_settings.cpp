/*
 * Holds the user's choices for generating routes, turns them into concrete options for one route,
 * and saves and restores them as JSON. The grade is a range on one of two scales, the V numbers or
 * the rows of fontGrades: a low end and a span counted in steps of the current scale. The with...
 * methods leave the object alone and return a changed copy, keeping level, fineLevel, useV and
 * font consistent with each other. pick() draws a grade from the range and random values for the
 * chosen settings. Stored text that cannot be read falls back to recommended().
 */
#include "features/generator/data/generator_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/utils/random_source.h"

namespace dorv::generator {

namespace {

// Has to equal the length of fontGrades, as it bounds the index into that table.
constexpr int kFontRows = 20;
constexpr int kMaxV = 15;
constexpr int kMaxSpan = 30;
constexpr int kDefaultFontRow = 3;  // "6A"

// The order in which fromJson rebuilds the list of random settings, whatever order the saved text
// had.
constexpr std::array<RandomSetting, 6> kRandomSettings = {RandomSetting::shape,   RandomSetting::band,
                                                          RandomSetting::density, RandomSetting::feetAngle,
                                                          RandomSetting::start,   RandomSetting::tops};
// The shapes a draw may give. RouteShape::random is one of them, while custom is left out because
// it needs a path drawn by hand.
constexpr std::array<RouteShape, 7> kDrawnShapes = {
    RouteShape::direct,     RouteShape::diagonalLeft, RouteShape::diagonalRight, RouteShape::arc,
    RouteShape::reverseArc, RouteShape::zigzag,       RouteShape::random};
constexpr std::array<RouteShape, 8> kAllShapes = {
    RouteShape::direct,     RouteShape::diagonalLeft, RouteShape::diagonalRight, RouteShape::arc,
    RouteShape::reverseArc, RouteShape::zigzag,       RouteShape::random,        RouteShape::custom};

// Matches the label exactly and gives -1 for an unknown one, so callers can choose their own
// fallback.
int fontRowOf(const QString& label) {
  for (int i = 0; i < kFontRows; ++i) {
    if (label == QLatin1String(fontGrades[size_t(i)].label)) return i;
  }
  return -1;
}

// An index beyond either end gives the first or last row instead of reading outside the table.
const FontGrade& fontRow(int index) { return fontGrades[size_t(std::clamp(index, 0, kFontRows - 1))]; }

// A JSON number as a whole number within [lo, hi], truncated toward zero; `fallback` otherwise.
int readInt(const QJsonObject& json, const char* key, int lo, int hi, int fallback) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (!v.isDouble()) return fallback;
  const double d = v.toDouble();
  if (std::isnan(d)) return fallback;
  // Clamped before the cast, because converting a double too large for int is undefined. For a
  // range of 1 to 2, 1e20 gives 2, 0.5 gives 1 and 1.9 gives 1.
  return int(std::trunc(std::clamp(d, double(lo), double(hi))));
}

double readReal(const QJsonObject& json, const char* key, double lo, double hi, double fallback) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (!v.isDouble() || std::isnan(v.toDouble())) return fallback;
  return std::clamp(v.toDouble(), lo, hi);
}

bool readTrue(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  // Only a JSON true counts; 1 or "true" reads as false, like a missing key.
  return v.isBool() && v.toBool();
}

// A JSON value written alone: an array of it without its brackets.
QString valueText(const QJsonValue& value) {
  // QJsonDocument takes an object or an array at the top, not a lone value, so the value is
  // wrapped and the two brackets are cut off again.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

// The rows rise in difficulty, so a higher index also means a higher v. The steps are uneven: 6A
// to 6A+ is 0.5, 7A to 7A+ is 1.0. That is why ranges are counted in rows and not in v.
const std::array<FontGrade, 20> fontGrades = {{
    {"4+", 0.0},   {"5", 1.0},   {"5+", 2.0},   {"6A", 3.0},  {"6A+", 3.5},  {"6B", 4.0},  {"6B+", 4.5},
    {"6C", 5.0},   {"6C+", 5.5}, {"7A", 6.0},   {"7A+", 7.0}, {"7B", 8.0},   {"7B+", 8.5}, {"7C", 9.0},
    {"7C+", 10.0}, {"8A", 11.0}, {"8A+", 12.0}, {"8B", 13.0}, {"8B+", 14.0}, {"8C", 15.0},
}};

// These names are written to the saved settings and looked up again by fromJson; a changed name
// makes older settings lose that choice.
QString nameOf(RandomSetting value) {
  switch (value) {
    case RandomSetting::shape:
      return QStringLiteral("shape");
    case RandomSetting::band:
      return QStringLiteral("band");
    case RandomSetting::density:
      return QStringLiteral("density");
    case RandomSetting::feetAngle:
      return QStringLiteral("feetAngle");
    case RandomSetting::start:
      return QStringLiteral("start");
    case RandomSetting::tops:
      return QStringLiteral("tops");
  }
  return {};
}

int GeneratorSettings::fontIndex() const {
  const int row = fontRowOf(font);
  return row < 0 ? kDefaultFontRow : row;
}

// The index is a V number or a row of fontGrades, depending on useV, so it means nothing without
// the scale.
int GeneratorSettings::lowIndex() const { return useV ? options.level : fontIndex(); }

// The span may reach past the end of the scale and is cut only here: V14 with a span of 5 ends at
// V15.
int GeneratorSettings::highIndex() const { return std::clamp(lowIndex() + span, 0, useV ? kMaxV : kFontRows - 1); }

double GeneratorSettings::levelAt(int index) const {
  return useV ? double(std::clamp(index, 0, kMaxV)) : fontRow(index).v;
}

QString GeneratorSettings::labelAt(int index) const {
  if (useV) return QStringLiteral("V%1").arg(std::clamp(index, 0, kMaxV));
  return QLatin1String(fontRow(index).label);
}

QString GeneratorSettings::grade() const { return useV ? QStringLiteral("V%1").arg(options.level) : font; }

QString GeneratorSettings::rangeLabel() const {
  if (span == 0) return grade();
  // For row 3 with a span of 7 this joins the labels of rows 3 and 10, 6A and 7A+.
  return labelAt(lowIndex()) + QStringLiteral(" \u2013 ") + labelAt(highIndex());
}

GeneratorSettings GeneratorSettings::withOptions(const GeneratorOptions& next) const {
  GeneratorSettings s = *this;
  s.options = next;
  return s;
}

GeneratorSettings GeneratorSettings::withCustomPath(const QList<QPointF>& path, const QString& templateId) const {
  // The path, the custom shape and the template id are set together, since forTemplate needs the
  // id to tell whose path it is.
  GeneratorSettings s = withOptions(options.copyWith({.customPath = path, .shape = RouteShape::custom}));
  s.pathTemplateId = templateId;
  return s;
}

GeneratorSettings GeneratorSettings::forTemplate(const QString& templateId) const {
  // A path that is still stored counts even when another shape is chosen now. It is dropped as
  // soon as the settings are used for a different template, where its points would not belong.
  const bool foreignPath = options.shape == RouteShape::custom || !options.customPath.isEmpty();
  if (!foreignPath || pathTemplateId == templateId) return *this;
  GeneratorSettings s = withOptions(options.copyWith({.customPath = QList<QPointF>(), .shape = RouteShape::direct}));
  s.pathTemplateId.clear();
  return s;
}

GeneratorSettings GeneratorSettings::withRandom(RandomSetting setting, bool on) const {
  GeneratorSettings s = *this;
  if (on) {
    // Added at most once, so switching a setting on twice and off once leaves it off.
    if (!s.random.contains(setting)) s.random.append(setting);
  } else {
    s.random.removeAll(setting);
  }
  return s;
}

GeneratorSettings GeneratorSettings::withFont(const QString& label) const {
  const int found = fontRowOf(label);
  // An unknown label falls back to 6A. The whole level is the floor and the fine level the exact
  // value: 6B+ has 4.5, so level is 4 and fineLevel 4.5.
  const FontGrade& row = fontRow(found < 0 ? kDefaultFontRow : found);
  GeneratorSettings s = *this;
  s.options.level = int(std::floor(row.v));
  s.options.fineLevel = row.v;
  s.useV = false;
  s.font = QLatin1String(row.label);
  return s;
}

GeneratorSettings GeneratorSettings::withV(int level) const {
  GeneratorSettings s = *this;
  s.options.level = std::clamp(level, 0, kMaxV);
  // V grades have no steps in between, so a fine level left from the other scale has to go. The
  // font label is kept but not used while useV is set.
  s.options.fineLevel.reset();
  s.useV = true;
  return s;
}

GeneratorSettings GeneratorSettings::_withSpan(int n) const {
  GeneratorSettings s = *this;
  s.span = std::clamp(n, 0, kMaxSpan);
  return s;
}

GeneratorSettings GeneratorSettings::withRange(int a, int b) const {
  // The two ends may come in either order: rows 9 and 5 give 6B as the low end with a span of 4,
  // up to 7A.
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  const GeneratorSettings low = useV ? withV(lo) : withFont(QLatin1String(fontRow(lo).label));
  return low._withSpan(hi - lo);
}

GeneratorSettings GeneratorSettings::withScale(bool toV) const {
  if (toV == useV) return *this;
  // The upper end is read as a level before the scale changes, because span and index mean
  // something else afterwards.
  const double high = useV ? double(highIndex()) : fontRow(highIndex()).v;
  if (toV) {
    const int b = int(std::lround(options.effectiveLevel()));
    return withV(b)._withSpan(int(std::lround(high)) - b);
  }
  // From V3 with a span of 4 the ends are levels 3 and 7. The nearest labels are 6A in row 3 and
  // 7A+ in row 10, so the new span is 7.
  const GeneratorSettings s = withFont(fontForLevel(options.level));
  const int h = fontRowOf(fontForLevel(high));
  return s._withSpan(h - s.fontIndex());
}

QString GeneratorSettings::fontForLevel(double v) {
  int best = 0;
  for (int i = 1; i < kFontRows; ++i) {
    // The strict comparison keeps the lower row on a tie: 6.5 lies midway between 7A and 7A+ and
    // gives 7A.
    if (std::abs(fontGrades[size_t(i)].v - v) < std::abs(fontGrades[size_t(best)].v - v)) best = i;
  }
  return QLatin1String(fontGrades[size_t(best)].label);
}

GeneratorSettings GeneratorSettings::recommended() {
  GeneratorSettings s;
  s.random = {RandomSetting::shape};
  GeneratorOptions o;
  o.density = 0.5;
  o.feetAngle = 40;
  o.dyno = false;
  o.campus = false;
  o.corridor = 0.22;
  o.bulge = 0;
  o.feet = FeetRule::tracking;
  o.startHands = 2;
  o.startFeet = 1;
  o.shape = RouteShape::direct;
  o.tops = 1;
  o.zone = false;
  s.options = o;
  // withFont comes after the options are assigned because it writes level and fineLevel into them.
  // The range becomes 6A to 7A+, rows 3 to 10.
  return s.withFont(QStringLiteral("6A"))._withSpan(7);
}

std::pair<QString, GeneratorOptions> GeneratorSettings::pick(GeneratorDraws& draws) const {
  const int low = lowIndex();
  // Both ends can be drawn, hence the + 1: rows 3 to 10 make eight possibilities. A span of zero
  // takes no draw at all, which matters to whoever replays a fixed sequence of draws.
  const int i = span == 0 ? low : low + draws.nextInt(highIndex() - low + 1);
  // The grade is drawn before the other settings; swapping the two would give different routes for
  // the same sequence. The level is written afterwards, into the randomized copy.
  GeneratorOptions o = _randomize(options, draws);
  if (useV) {
    o.level = i;
    o.fineLevel.reset();
    return {QStringLiteral("V%1").arg(i), o};
  }
  const FontGrade& row = fontRow(i);
  o.level = int(std::floor(row.v));
  o.fineLevel = row.v;
  return {QLatin1String(row.label), o};
}

std::pair<QString, GeneratorOptions> GeneratorSettings::pick(core::RandomSource& random) const {
  // Adapts a RandomSource to the interface the other pick() draws from. It only refers to the
  // source and lives no longer than this call.
  class SourceDraws final : public GeneratorDraws {
   public:
    explicit SourceDraws(core::RandomSource& source) : source_(source) {}
    int nextInt(int bound) override { return source_.nextInt(bound); }
    double nextDouble() override { return source_.nextDouble(); }

   private:
    core::RandomSource& source_;
  };
  SourceDraws draws(random);
  return pick(draws);
}

// Draws only for the settings marked random and in a fixed order; a setting that is off takes no
// draw. Moving a line changes the result for the same sequence.
GeneratorOptions GeneratorSettings::_randomize(const GeneratorOptions& base, GeneratorDraws& draws) const {
  if (random.isEmpty()) return base;
  GeneratorOptions o = base;
  if (isRandom(RandomSetting::shape)) o.shape = kDrawnShapes[size_t(draws.nextInt(int(kDrawnShapes.size())))];
  if (isRandom(RandomSetting::band)) {
    // Corridor starts at 0.12 and spreads over 0.68, so a draw of 0.5 gives 0.46. This stays
    // within the 0.08 to 0.8 that fromJson accepts.
    o.corridor = 0.12 + 0.68 * draws.nextDouble();
    o.bulge = 0.5 * draws.nextDouble();
  }
  if (isRandom(RandomSetting::density)) o.density = draws.nextDouble();
  if (isRandom(RandomSetting::feetAngle)) o.feetAngle = 10 + 80 * draws.nextDouble();
  if (isRandom(RandomSetting::start)) {
    o.startHands = 1 + draws.nextInt(2);
    o.startFeet = 1 + draws.nextInt(2);
  }
  if (isRandom(RandomSetting::tops)) o.tops = 1 + draws.nextInt(2);
  return o;
}

RouteShape GeneratorSettings::redrawShape(RouteShape instead, core::RandomSource& random) {
  std::vector<RouteShape> others;
  // Leaves out the shape to be replaced, so the result is sure to differ. The list cannot become
  // empty: six shapes remain, or all seven when the old one was custom.
  for (RouteShape shape : kDrawnShapes)
    if (shape != instead) others.push_back(shape);
  return others[size_t(random.nextInt(int(others.size())))];
}

// The path drawn by hand and its template id are not saved; a custom shape therefore comes back as
// direct.
QJsonObject GeneratorSettings::toJson() const {
  QJsonArray randomNames;
  for (RandomSetting r : random) randomNames.append(nameOf(r));
  QJsonObject json;
  json.insert(QStringLiteral("level"), options.level);
  json.insert(QStringLiteral("fine"),
              options.fineLevel ? QJsonValue(*options.fineLevel) : QJsonValue(QJsonValue::Null));
  json.insert(QStringLiteral("feet"), nameOf(options.feet));
  json.insert(QStringLiteral("hands"), options.startHands);
  json.insert(QStringLiteral("feetN"), options.startFeet);
  json.insert(QStringLiteral("shape"), nameOf(options.shape));
  json.insert(QStringLiteral("tops"), options.tops);
  json.insert(QStringLiteral("zone"), options.zone);
  json.insert(QStringLiteral("useV"), useV);
  json.insert(QStringLiteral("font"), font);
  json.insert(QStringLiteral("span"), span);
  json.insert(QStringLiteral("corridor"), options.corridor);
  // Marks the corridor as written in the form that fromJson reads. Without this key the stored
  // corridor is ignored and 0.44 is used.
  json.insert(QStringLiteral("band2"), true);
  json.insert(QStringLiteral("random"), randomNames);
  json.insert(QStringLiteral("bulge"), options.bulge);
  json.insert(QStringLiteral("density"), options.density);
  json.insert(QStringLiteral("feetAngle"), options.feetAngle);
  json.insert(QStringLiteral("dyno"), options.dyno);
  json.insert(QStringLiteral("campus"), options.campus);
  return json;
}

QString GeneratorSettings::toJsonText() const {
  // QJsonObject sorts its keys by name, so the text is put together by hand to keep this order. A
  // key added to toJson must be added here too, or it is missing from the text.
  static const char* const kOrder[] = {"level", "fine",    "feet",      "hands", "feetN",    "shape", "tops",
                                       "zone",  "useV",    "font",      "span",  "corridor", "band2", "random",
                                       "bulge", "density", "feetAngle", "dyno",  "campus"};
  const QJsonObject json = toJson();
  QStringList parts;
  for (const char* key : kOrder) {
    parts << valueText(QString::fromLatin1(key)) + QLatin1Char(':') + valueText(json.value(QLatin1String(key)));
  }
  return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Reads each key on its own, with a limit and a default, so one bad value does not spoil the rest.
GeneratorSettings GeneratorSettings::fromJson(const QJsonObject& json) {
  GeneratorSettings s;
  GeneratorOptions o;
  o.level = readInt(json, "level", 0, kMaxV, 3);
  const QJsonValue fine = json.value(QLatin1String("fine"));
  if (fine.isDouble() && !std::isnan(fine.toDouble())) o.fineLevel = std::clamp(fine.toDouble(), 0.0, double(kMaxV));
  const QJsonValue feet = json.value(QLatin1String("feet"));
  o.feet = feet.isString() && feet.toString() == nameOf(FeetRule::tracking) ? FeetRule::tracking : FeetRule::allFeet;
  o.startHands = readInt(json, "hands", 1, 2, 1);
  o.startFeet = readInt(json, "feetN", 1, 2, 1);
  o.shape = RouteShape::direct;
  const QJsonValue shape = json.value(QLatin1String("shape"));
  const QString shapeName = shape.isString() ? shape.toString() : QString();
  for (RouteShape candidate : kAllShapes) {
    // Custom is skipped because the path is not saved with it; an unknown name leaves direct in
    // place.
    if (candidate != RouteShape::custom && shapeName == nameOf(candidate)) o.shape = candidate;
  }
  o.tops = readInt(json, "tops", 1, 2, 1);
  o.zone = readTrue(json, "zone");
  o.dyno = readTrue(json, "dyno");
  o.campus = readTrue(json, "campus");
  o.corridor = readTrue(json, "band2") ? readReal(json, "corridor", 0.08, 0.8, 0.44) : 0.44;
  o.density = readReal(json, "density", 0, 1, 0.5);
  o.feetAngle = readReal(json, "feetAngle", 10, 90, 70);
  o.bulge = readReal(json, "bulge", 0, 0.8, 0);
  o.customPath.clear();
  s.options = o;
  s.useV = readTrue(json, "useV");
  const QJsonValue font = json.value(QLatin1String("font"));
  s.font = font.isString() && fontRowOf(font.toString()) >= 0 ? font.toString() : QStringLiteral("6A");
  const QJsonValue names = json.value(QLatin1String("random"));
  if (names.isArray()) {
    const QJsonArray list = names.toArray();
    // Goes through the known settings and not the saved list, which drops unknown names and
    // duplicates.
    for (RandomSetting r : kRandomSettings) {
      if (list.contains(QJsonValue(nameOf(r)))) s.random.append(r);
    }
  }
  const int span = readInt(json, "span", 0, kMaxSpan, 0);
  // A saved shape of random also switches on the random setting for shapes, even if the list does
  // not name it.
  if (shapeName == nameOf(RouteShape::random) && !s.random.contains(RandomSetting::shape)) {
    s.random.append(RandomSetting::shape);
  }
  // Runs last so that the scale decides the grade: on the font scale level and fineLevel are taken
  // anew from the label, on the V scale fineLevel is cleared. The copy keeps the random settings
  // gathered above.
  s = s.useV ? s.withV(o.level) : s.withFont(s.font);
  return s._withSpan(span);
}

GeneratorSettings GeneratorSettings::fromStoredText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  // Empty or broken text and a JSON value other than an object give the recommended settings. An
  // empty object is valid, though, and gives the defaults of fromJson: 6A, a span of zero and
  // nothing random.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return recommended();
  try {
    return fromJson(doc.object());
  } catch (...) {
    return recommended();
  }
}

}  // namespace dorv::generator
