// A document field value: null, bool, integer, double, timestamp, string, bytes, reference, geo point,
// array or map, plus the write-only field transforms (server timestamp, increment, array union,
// array remove, delete). Values are immutable and cheap to copy; arrays and maps are shared.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <variant>

#include "platform/docdb/timestamp.h"

namespace dorv::platform::docdb {

class Value;
using Array = QList<Value>;
using Map = QMap<QString, Value>;

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeoPoint&) const = default;
};

// A reference to a document by its full path ("walls/w1/routes/r1").
struct Reference {
  QString path;
  bool operator==(const Reference&) const = default;
};

enum class ValueType {
  Null,
  Boolean,
  Integer,
  Double,
  Timestamp,
  String,
  Bytes,
  Reference,
  GeoPoint,
  Array,
  Map,
  Transform,
};

enum class TransformKind { ServerTimestamp, Increment, ArrayUnion, ArrayRemove, Delete };

struct FieldTransform;

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : data_(value) {}
  Value(int value) : data_(qint64(value)) {}
  Value(qint64 value) : data_(value) {}
  Value(double value) : data_(value) {}
  Value(Timestamp value) : data_(value) {}
  Value(const QString& value) : data_(value) {}
  Value(QString&& value) : data_(std::move(value)) {}
  Value(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
  Value(const QByteArray& bytes) : data_(bytes) {}
  Value(GeoPoint value) : data_(value) {}
  Value(Reference value) : data_(std::move(value)) {}
  Value(Array values);
  Value(Map fields);

  static Value reference(const QString& documentPath) { return Value(Reference{documentPath}); }
  static Value geoPoint(double latitude, double longitude) { return Value(GeoPoint{latitude, longitude}); }

  // Field transforms: only meaningful inside the data of a write.
  static Value serverTimestamp();
  static Value increment(qint64 by);
  static Value increment(double by);
  static Value arrayUnion(Array elements);
  static Value arrayRemove(Array elements);
  static Value deleteField();

  ValueType type() const;
  bool isNull() const { return type() == ValueType::Null; }
  bool isNumber() const { return type() == ValueType::Integer || type() == ValueType::Double; }
  bool isNaN() const;
  bool isTransform() const { return type() == ValueType::Transform; }

  // Accessors return a neutral value when the type differs (false, 0, empty).
  bool toBool() const;
  qint64 toInt() const;     // a double is truncated
  double toDouble() const;  // an integer is converted
  Timestamp toTimestamp() const;
  QString toString() const;
  QByteArray toBytes() const;
  Reference toReference() const;
  GeoPoint toGeoPoint() const;
  const Array& toArray() const;
  const Map& toMap() const;
  const FieldTransform* transform() const;

  // The database's equality: the ordering compares equal (int 1 == double 1.0, NaN == NaN).
  bool operator==(const Value& other) const;
  // Same value and same type (1 and 1.0 differ): for change detection.
  bool identical(const Value& other) const;

  QString debugString() const;

 private:
  using Storage =
      std::variant<std::monostate, bool, qint64, double, Timestamp, QString, QByteArray, Reference, GeoPoint,
                   std::shared_ptr<const Array>, std::shared_ptr<const Map>, std::shared_ptr<const FieldTransform>>;
  Storage data_;
};

struct FieldTransform {
  TransformKind kind;
  Value operand;  // the increment (a number) or the array of elements
};

// The database's total order of values across types: null < bool < number < timestamp < string < bytes
// < reference < geo point < array < map. Numbers compare by value with NaN first; strings by code point.
int compareValues(const Value& left, const Value& right);
// Strings by Unicode code point, which is UTF-8 byte order.
int compareStrings(const QString& left, const QString& right);
// Document paths segment by segment.
int comparePaths(const QString& left, const QString& right);

// The rank of a type in the cross-type order (integers and doubles share one).
int typeOrder(ValueType type);

}  // namespace dorv::platform::docdb
