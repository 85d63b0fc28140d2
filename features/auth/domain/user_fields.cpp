/*
 * Reads single fields out of a document map and turns the stored type into the one the caller
 * wants. A value of an unusable type gives an empty result, null or the caller's fallback.
 * textOrNull() and dateTimeOrNull() settle null first and then hand over to text() and dateTime().
 */
#include "features/auth/domain/user_fields.h"

#include <cmath>

#include "platform/docdb/timestamp.h"

namespace dorv::auth::fields {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

QString text(const Map& data, const char* key) {
  const Value v = data.value(QString::fromLatin1(key));
  switch (v.type()) {
    case ValueType::String:
      return v.toString();
    case ValueType::Integer:
      return QString::number(v.toInt());
    case ValueType::Double:
      return QString::number(v.toDouble());
    case ValueType::Boolean:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return {};
  }
}

std::optional<QString> textOrNull(const Map& data, const char* key) {
  const Value v = data.value(QString::fromLatin1(key));
  if (v.isNull()) return std::nullopt;
  switch (v.type()) {
    case ValueType::String:
    case ValueType::Integer:
    case ValueType::Double:
    case ValueType::Boolean:
      // This case list has to match the one in text(): a type listed only here would come back as
      // an empty string.
      return text(data, key);
    default:
      return std::nullopt;
  }
}

std::optional<qint64> intOrNull(const Map& data, const char* key) {
  const Value v = data.value(QString::fromLatin1(key));
  if (v.type() == ValueType::Integer) return v.toInt();
  // Cuts off the fraction, so 3.9 gives 3; NaN and infinity have no integer value and end as null.
  if (v.type() == ValueType::Double && std::isfinite(v.toDouble())) return qint64(v.toDouble());
  if (v.type() == ValueType::String) {
    // toLongLong() returns 0 on failure, so only `ok` tells "0" from "abc".
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

QStringList textList(const Map& data, const char* key) {
  const Value v = data.value(QString::fromLatin1(key));
  QStringList out;
  if (v.type() != ValueType::Array) return out;
  // Entries that are not strings are dropped: ["a", 3, "b"] gives "a" and "b".
  for (const Value& e : v.toArray())
    if (e.type() == ValueType::String) out.append(e.toString());
  return out;
}

QDateTime dateTime(const Value& value, const QDateTime& fallback) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime();
  if (value.type() == ValueType::String) {
    QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    if (parsed.isValid()) return parsed;
  }
  return fallback;
}

// Null stays null, while a present value that is no readable date gives the fallback.
std::optional<QDateTime> dateTimeOrNull(const Map& data, const char* key, const QDateTime& fallback) {
  const Value v = data.value(QString::fromLatin1(key));
  if (v.isNull()) return std::nullopt;
  return dateTime(v, fallback);
}

}  // namespace dorv::auth::fields
