/*
 * Implements the tagged value behind a document field and the total order over such values. A
 * Value wraps one variant; scalars sit in it directly, while arrays, maps and field transforms sit
 * behind shared pointers to const data, so a copy shares them and nothing can alter them in place.
 * type() turns the variant's index into a ValueType, and the comparison, equality and printing
 * code switches on that before calling the matching accessor. compareValues() ranks the types
 * first, then compares within the type, recursing through arrays and maps. operator== rests on
 * that order, whereas identical() is the stricter test that also tells types apart.
 */
#include "platform/docdb/value.h"

#include <QStringList>
#include <cmath>

namespace dorv::platform::docdb {

namespace {

// Being static, the array outlives the call, so toArray() can hand out a reference even when the
// value holds no array.
const Array& emptyArray() {
  static const Array kEmpty;
  return kEmpty;
}

const Map& emptyMap() {
  static const Map kEmpty;
  return kEmpty;
}

// Needs nothing but operator<, so operands that are unordered come out as 0. That is why the
// double comparisons settle NaN before they get here.
template <typename T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares without losing precision, since a qint64 above 2^53 may not fit a double. NaN sorts
// below every number, hence 1. The result is exactly -1, 0 or 1, so compareValues() can negate it
// for the mirrored case.
int compareIntDouble(qint64 i, double d) {
  if (std::isnan(d)) return 1;
  constexpr double kTwo63 = 9223372036854775808.0;
  // 2^63 is one past the largest qint64, so d is greater than any integer. The lower test is
  // strict because -2^63 itself is a valid qint64. Together they keep the later cast of d within
  // range.
  if (d >= kTwo63) return -1;
  if (d < -kTwo63) return 1;
  // The conversion rounds, so only a difference is conclusive here. For i = 9007199254740993 and d
  // = 9007199254740992.0 the rounded i equals d, and the integer comparison that follows returns
  // 1.
  const double asDouble = double(i);
  if (asDouble < d) return -1;
  if (asDouble > d) return 1;
  // Equal as doubles: d is integral and in range, so compare exactly as integers.
  return threeWay(i, qint64(d));
}

int compareDoubles(double a, double b) {
  const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
  // NaN equals NaN and comes before any other double, which gives the order a fixed place for it.
  // Plain < would make NaN look equal to everything.
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
  return threeWay(a, b);
}

// UTF-16 code units reordered so that surrogates (code points above U+FFFF) sort after U+E000..U+FFFF,
// which turns UTF-16 order into code point order.
inline char16_t codePointOrderUnit(char16_t unit) {
  // Surrogates D800..DFFF move up to F800..FFFF and E000..FFFF moves down to D800..F7FF, so the
  // two ranges swap without overlapping. The lead unit D83D of an emoji becomes F83D and sorts
  // after FF5E, which becomes F75E.
  if (unit >= 0xD800 && unit < 0xE000) return char16_t(unit + 0x2000);
  if (unit >= 0xE000) return char16_t(unit - 0x800);
  return unit;
}

}  // namespace

Value::Value(Array values) : data_(std::make_shared<const Array>(std::move(values))) {}
Value::Value(Map fields) : data_(std::make_shared<const Map>(std::move(fields))) {}

// The transform factories fill data_ directly because no constructor accepts a transform. This
// kind needs no operand, so its operand is null.
Value Value::serverTimestamp() {
  Value v;
  v.data_ = std::make_shared<const FieldTransform>(FieldTransform{TransformKind::ServerTimestamp, Value()});
  return v;
}
// The two overloads keep the operand's type: an integer step is stored as Integer, a double step
// as Double.
Value Value::increment(qint64 by) {
  Value v;
  v.data_ = std::make_shared<const FieldTransform>(FieldTransform{TransformKind::Increment, Value(by)});
  return v;
}
Value Value::increment(double by) {
  Value v;
  v.data_ = std::make_shared<const FieldTransform>(FieldTransform{TransformKind::Increment, Value(by)});
  return v;
}
// The elements are wrapped as an Array value, so the operand can be read back with toArray().
Value Value::arrayUnion(Array elements) {
  Value v;
  v.data_ =
      std::make_shared<const FieldTransform>(FieldTransform{TransformKind::ArrayUnion, Value(std::move(elements))});
  return v;
}
Value Value::arrayRemove(Array elements) {
  Value v;
  v.data_ =
      std::make_shared<const FieldTransform>(FieldTransform{TransformKind::ArrayRemove, Value(std::move(elements))});
  return v;
}
Value Value::deleteField() {
  Value v;
  v.data_ = std::make_shared<const FieldTransform>(FieldTransform{TransformKind::Delete, Value()});
  return v;
}

// The case numbers are positions in the Storage variant in value.h. Adding or moving an
// alternative there means changing this switch too, or values report the wrong type.
ValueType Value::type() const {
  switch (data_.index()) {
    case 0:
      return ValueType::Null;
    case 1:
      return ValueType::Boolean;
    case 2:
      return ValueType::Integer;
    case 3:
      return ValueType::Double;
    case 4:
      return ValueType::Timestamp;
    case 5:
      return ValueType::String;
    case 6:
      return ValueType::Bytes;
    case 7:
      return ValueType::Reference;
    case 8:
      return ValueType::GeoPoint;
    case 9:
      return ValueType::Array;
    case 10:
      return ValueType::Map;
    default:
      return ValueType::Transform;
  }
}

bool Value::isNaN() const {
  const double* d = std::get_if<double>(&data_);
  return d && std::isnan(*d);
}

bool Value::toBool() const {
  const bool* b = std::get_if<bool>(&data_);
  return b && *b;
}
// Truncation is toward zero, so -2.7 gives -2. NaN and the infinities have no integer form and
// give 0.
qint64 Value::toInt() const {
  if (const qint64* i = std::get_if<qint64>(&data_)) return *i;
  if (const double* d = std::get_if<double>(&data_)) return std::isfinite(*d) ? qint64(*d) : 0;
  return 0;
}
// An integer beyond 2^53 may be rounded here, which is why compareValues() compares integers
// through toInt() instead.
double Value::toDouble() const {
  if (const double* d = std::get_if<double>(&data_)) return *d;
  if (const qint64* i = std::get_if<qint64>(&data_)) return double(*i);
  return 0;
}
Timestamp Value::toTimestamp() const {
  const Timestamp* t = std::get_if<Timestamp>(&data_);
  return t ? *t : Timestamp{};
}
QString Value::toString() const {
  const QString* s = std::get_if<QString>(&data_);
  return s ? *s : QString();
}
QByteArray Value::toBytes() const {
  const QByteArray* b = std::get_if<QByteArray>(&data_);
  return b ? *b : QByteArray();
}
Reference Value::toReference() const {
  const Reference* r = std::get_if<Reference>(&data_);
  return r ? *r : Reference{};
}
GeoPoint Value::toGeoPoint() const {
  const GeoPoint* g = std::get_if<GeoPoint>(&data_);
  return g ? *g : GeoPoint{};
}
// The reference points into the shared array, so it stays valid only while some Value still holds
// that array. Don't keep it past the Value it came from.
const Array& Value::toArray() const {
  const auto* a = std::get_if<std::shared_ptr<const Array>>(&data_);
  return a ? **a : emptyArray();
}
const Map& Value::toMap() const {
  const auto* m = std::get_if<std::shared_ptr<const Map>>(&data_);
  return m ? **m : emptyMap();
}
// The pointer is owned by this value and is null for anything but a transform.
const FieldTransform* Value::transform() const {
  const auto* t = std::get_if<std::shared_ptr<const FieldTransform>>(&data_);
  return t ? t->get() : nullptr;
}

// compareValues() returns 0 for any two transforms, so they would all count as equal. Going
// through identical() compares their kind and operand instead.
bool Value::operator==(const Value& other) const {
  if (isTransform() || other.isTransform()) return identical(other);
  return compareValues(*this, other) == 0;
}

bool Value::identical(const Value& other) const {
  if (type() != other.type()) return false;
  switch (type()) {
    case ValueType::Double: {
      const double a = toDouble(), b = other.toDouble();
      // NaN matches NaN, so an unchanged NaN is not seen as a change. The sign test separates 0.0
      // from -0.0, which == treats as equal.
      return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    }
    case ValueType::Array: {
      const Array &a = toArray(), &b = other.toArray();
      if (a.size() != b.size()) return false;
      for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i].identical(b[i])) return false;
      return true;
    }
    case ValueType::Map: {
      const Map &a = toMap(), &b = other.toMap();
      if (a.size() != b.size()) return false;
      // QMap iterates in key order, so equal maps show the same key at the same step. The size
      // check above keeps ib from running past its end.
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia.key() != ib.key() || !ia.value().identical(ib.value())) return false;
      return true;
    }
    case ValueType::Transform: {
      const FieldTransform *a = transform(), *b = other.transform();
      return a->kind == b->kind && a->operand.identical(b->operand);
    }
    default:
      // The types already match, so the cross-type equality of numbers cannot interfere here.
      return compareValues(*this, other) == 0;
  }
}

QString Value::debugString() const {
  switch (type()) {
    case ValueType::Null:
      return QStringLiteral("null");
    case ValueType::Boolean:
      return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::Integer:
      return QString::number(toInt());
    case ValueType::Double:
      // 17 significant digits are enough to tell any two doubles apart, and the suffix separates
      // the types: integer 1 prints as 1, double 1.0 as 1d.
      return QString::number(toDouble(), 'g', 17) + QStringLiteral("d");
    case ValueType::Timestamp:
      return QStringLiteral("time(%1)").arg(toTimestamp().micros);
    case ValueType::String:
      return QLatin1Char('"') + toString() + QLatin1Char('"');
    case ValueType::Bytes:
      return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(toBytes().toHex()));
    case ValueType::Reference:
      return QStringLiteral("ref(%1)").arg(toReference().path);
    case ValueType::GeoPoint:
      return QStringLiteral("geo(%1,%2)").arg(toGeoPoint().latitude).arg(toGeoPoint().longitude);
    case ValueType::Array: {
      QStringList parts;
      for (const Value& v : toArray()) parts << v.debugString();
      return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case ValueType::Map: {
      QStringList parts;
      const Map& m = toMap();
      for (auto it = m.begin(); it != m.end(); ++it) parts << it.key() + QLatin1Char(':') + it.value().debugString();
      return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case ValueType::Transform:
      return QStringLiteral("transform(%1)").arg(int(transform()->kind));
  }
  return {};
}

// Integer and Double share rank 2, so compareValues() goes on to compare them by value. The ranks
// follow the same sequence as the index key tags in value_codec.cpp; the two must change together.
int typeOrder(ValueType type) {
  switch (type) {
    case ValueType::Null:
      return 0;
    case ValueType::Boolean:
      return 1;
    case ValueType::Integer:
    case ValueType::Double:
      return 2;
    case ValueType::Timestamp:
      return 3;
    case ValueType::String:
      return 4;
    case ValueType::Bytes:
      return 5;
    case ValueType::Reference:
      return 6;
    case ValueType::GeoPoint:
      return 7;
    case ValueType::Array:
      return 8;
    case ValueType::Map:
      return 9;
    case ValueType::Transform:
      return 10;
  }
  return 10;
}

int compareStrings(const QString& left, const QString& right) {
  const qsizetype n = std::min(left.size(), right.size());
  const char16_t* a = reinterpret_cast<const char16_t*>(left.constData());
  const char16_t* b = reinterpret_cast<const char16_t*>(right.constData());
  for (qsizetype i = 0; i < n; ++i) {
    if (a[i] != b[i]) return codePointOrderUnit(a[i]) < codePointOrderUnit(b[i]) ? -1 : 1;
  }
  // One string is a prefix of the other here, so the shorter sorts first.
  return threeWay(left.size(), right.size());
}

// Splitting matters because some characters sort below '/'. "a/b" comes before "a-b/c" since
// segment "a" is a prefix of "a-b"; comparing whole strings would put '-' (2D) before '/' (2F) and
// reverse them.
int comparePaths(const QString& left, const QString& right) {
  const QStringList a = left.split(QLatin1Char('/')), b = right.split(QLatin1Char('/'));
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (int c = compareStrings(a[i], b[i])) return c;
  return threeWay(a.size(), b.size());
}

namespace {

// QMap orders keys by UTF-16 code unit, which differs from code point order once surrogates
// appear, so the keys are sorted again.
QStringList sortedKeys(const Map& map) {
  QStringList keys = map.keys();
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return compareStrings(a, b) < 0; });
  return keys;
}

}  // namespace

int compareValues(const Value& left, const Value& right) {
  const ValueType lt = left.type(), rt = right.type();
  // Past this line both sides have the same type, except that an Integer may face a Double.
  if (int c = threeWay(typeOrder(lt), typeOrder(rt))) return c;
  switch (lt) {
    case ValueType::Null:
      return 0;
    case ValueType::Boolean:
      return threeWay(left.toBool(), right.toBool());
    case ValueType::Integer:
      if (rt == ValueType::Integer) return threeWay(left.toInt(), right.toInt());
      return compareIntDouble(left.toInt(), right.toDouble());
    case ValueType::Double:
      if (rt == ValueType::Integer) return -compareIntDouble(right.toInt(), left.toDouble());
      return compareDoubles(left.toDouble(), right.toDouble());
    case ValueType::Timestamp:
      return threeWay(left.toTimestamp(), right.toTimestamp());
    case ValueType::String:
      return compareStrings(left.toString(), right.toString());
    case ValueType::Bytes: {
      const QByteArray a = left.toBytes(), b = right.toBytes();
      // memcmp compares bytes as unsigned, so 80 sorts above 7F. Its result can be any signed
      // number, so it is reduced to -1 or 1.
      const int c = memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
      return c != 0 ? (c < 0 ? -1 : 1) : threeWay(a.size(), b.size());
    }
    case ValueType::Reference:
      return comparePaths(left.toReference().path, right.toReference().path);
    case ValueType::GeoPoint: {
      const GeoPoint a = left.toGeoPoint(), b = right.toGeoPoint();
      if (int c = compareDoubles(a.latitude, b.latitude)) return c;
      return compareDoubles(a.longitude, b.longitude);
    }
    case ValueType::Array: {
      const Array &a = left.toArray(), &b = right.toArray();
      const qsizetype n = std::min(a.size(), b.size());
      // The first differing element decides and length only breaks ties: [1,2] precedes [1,2,3],
      // but [2] follows both.
      for (qsizetype i = 0; i < n; ++i)
        if (int c = compareValues(a[i], b[i])) return c;
      return threeWay(a.size(), b.size());
    }
    case ValueType::Map: {
      const Map &a = left.toMap(), &b = right.toMap();
      const QStringList ka = sortedKeys(a), kb = sortedKeys(b);
      const qsizetype n = std::min(ka.size(), kb.size());
      // Entries are compared pairwise, key before value, and the size counts last. {a:1,b:0}
      // precedes {a:2} because 1 < 2 settles it at the first entry.
      for (qsizetype i = 0; i < n; ++i) {
        if (int c = compareStrings(ka[i], kb[i])) return c;
        if (int c = compareValues(a.value(ka[i]), b.value(kb[i]))) return c;
      }
      return threeWay(ka.size(), kb.size());
    }
    case ValueType::Transform:
      return 0;
  }
  return 0;
}

}  // namespace dorv::platform::docdb
