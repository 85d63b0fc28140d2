/*
 * Converts loosely typed database values into plain C++ values by switching on the stored type.
 * Text readers build on textForm, with null handled before it; the list and person-name readers
 * build on those in turn. Whole numbers go through integerOrNull, which the variants with and
 * without a fallback share. A value that cannot be converted ends as none, an empty list or the
 * caller's fallback, depending on the reader.
 */
#include "core/utils/fs_parse.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include "core/utils/capitalize_name.h"

namespace dorv::core {

using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

// The largest distance from the epoch a date-time can have (100,000,000 days either way);
// beyond it a millisecond count is no date.
constexpr qint64 kMaxEpochMillis = 8'640'000'000'000'000;

// Gives 3.0 as "3.0" and 2.5 as "2.5". Whole numbers from 1e21 upwards leave the fixed notation
// and take the shortest form, such as "1e+21".
QString doubleText(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Whole numbers keep a ".0" so that a floating-point value never reads back as an integer.
  if (d == std::trunc(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 1);
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Optional sign, then decimal digits or "0x" and hexadecimal digits; nothing else.
std::optional<qint64> parseIntegerText(const QString& raw) {
  QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) {
    negative = text.front() == QLatin1Char('-');
    text.remove(0, 1);
  }
  int base = 10;
  // The length test keeps a bare "0x" in base 10, where the "x" is then refused. "-0x1F" has lost
  // its sign by now and reads as -31.
  if (text.size() > 2 && text.at(0) == QLatin1Char('0') &&
      (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
    base = 16;
    text.remove(0, 2);
  }
  if (text.isEmpty()) return std::nullopt;
  // Checking each character first refuses a second sign ("+-5"), inner blanks and separators,
  // whatever the Qt conversion below would accept.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    const bool hex = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    const bool ok = digit || (base == 16 && hex);
    if (!ok) return std::nullopt;
  }
  // The magnitude is read unsigned because the smallest qint64 has a magnitude one above the
  // largest positive value. Anything beyond 64 bits fails here.
  bool ok = false;
  const qulonglong magnitude = text.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  const auto limit = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
  if (negative) {
    if (magnitude > limit + 1) return std::nullopt;
    // 9223372036854775808 with a minus sign is valid, but its magnitude does not fit in a qint64
    // to be negated, so the minimum is returned directly.
    return magnitude == limit + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
  }
  if (magnitude > limit) return std::nullopt;
  return static_cast<qint64>(magnitude);
}

// The shared rule for whole numbers: booleans, timestamps, null and the remaining types give none,
// so callers can tell "not a number" from a stored 0.
std::optional<qint64> integerOrNull(const Value& value) {
  switch (value.type()) {
    case ValueType::Integer:
      return value.toInt();
    case ValueType::Double: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      const double t = std::trunc(d);
      // The bounds are 2^63 and -2^63 as doubles. The upper one is excluded and the lower one
      // allowed, matching the range of qint64; casting a value outside it would be undefined
      // behaviour.
      if (t >= 9.2233720368547758e18 || t < -9.2233720368547758e18) return std::nullopt;
      return static_cast<qint64>(t);
    }
    case ValueType::String:
      return parseIntegerText(value.toString());
    default:
      return std::nullopt;
  }
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

QString FsParse::textForm(const Value& value) {
  switch (value.type()) {
    case ValueType::Null:
      return QStringLiteral("null");
    case ValueType::Boolean:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::Integer:
      return QString::number(value.toInt());
    case ValueType::Double:
      return doubleText(value.toDouble());
    case ValueType::String:
      return value.toString();
    case ValueType::Timestamp:
      return value.toTimestamp().toDateTime().toString(Qt::ISODateWithMs);
    case ValueType::Reference:
      return value.toReference().path;
    default:
      return value.debugString();
  }
}

QString FsParse::string(const Value& value, const QString& fallback) {
  // Null has to be caught before textForm, which would turn it into the text "null". An empty text
  // is not null, so it is returned as it is and does not give the fallback.
  if (value.isNull()) return fallback;
  return textForm(value);
}

std::optional<QString> FsParse::stringOrNull(const Value& value) {
  if (value.isNull()) return std::nullopt;
  return textForm(value);
}

std::optional<QString> FsParse::nonEmpty(const Value& value) {
  const std::optional<QString> text = stringOrNull(value);
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

qint64 FsParse::integer(const Value& value, qint64 fallback) { return integerOrNull(value).value_or(fallback); }

std::optional<qint64> FsParse::intOrNull(const Value& value) { return integerOrNull(value); }

std::optional<double> FsParse::doubleOrNull(const Value& value) {
  if (value.isNumber()) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (value.type() != ValueType::String) return std::nullopt;
  QString text = value.toString().trimmed();
  // A comma is a decimal mark here, not a grouping mark: "1,5" gives 1.5 and "1,234" gives 1.234,
  // while "1,234.5" becomes "1.234.5" and gives none.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double d = QLocale::c().toDouble(text, &ok);
  if (!ok) return std::nullopt;
  return d;
}

bool FsParse::boolean(const Value& value, bool fallback) {
  switch (value.type()) {
    case ValueType::Boolean:
      return value.toBool();
    case ValueType::Integer:
      return value.toInt() != 0;
    case ValueType::Double:
      return value.toDouble() != 0.0;
    case ValueType::String:
      // Any other text is false, even when the fallback is true; the fallback serves just the
      // types without a case here.
      return value.toString().toLower() == QLatin1String("true");
    default:
      return fallback;
  }
}

std::optional<QDateTime> FsParse::dateOrNull(const Value& value) {
  switch (value.type()) {
    case ValueType::Timestamp:
      return value.toTimestamp().toDateTime().toLocalTime();
    case ValueType::Integer: {
      const qint64 ms = value.toInt();
      // Rejects counts outside the date range before a date-time is built from them.
      if (ms > kMaxEpochMillis || ms < -kMaxEpochMillis) return std::nullopt;
      const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
      if (!t.isValid()) return std::nullopt;
      return t;
    }
    case ValueType::String: {
      const QString text = value.toString().trimmed();
      QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
      if (!t.isValid()) {
        // A calendar date alone is midnight local time.
        const QDate day = QDate::fromString(text, Qt::ISODate);
        // startOfDay gives the first moment that exists on that day, which matters where a clock
        // change skips midnight.
        if (day.isValid()) t = day.startOfDay();
      }
      if (!t.isValid()) return std::nullopt;
      return t;
    }
    default:
      return std::nullopt;
  }
}

std::optional<QDateTime> FsParse::dateOrNull(const QDateTime& value) {
  if (!value.isValid()) return std::nullopt;
  return value;
}

std::optional<FsParse::Map> FsParse::mapOrNull(const Value& value) {
  if (value.type() != ValueType::Map) return std::nullopt;
  return value.toMap();
}

QList<FsParse::Map> FsParse::mapList(const Value& value) {
  if (value.type() != ValueType::Array) return {};
  // Entries that are not maps are skipped, so an index in the result need not be the index in the
  // stored list.
  QList<Map> out;
  for (const Value& entry : value.toArray())
    if (entry.type() == ValueType::Map) out.append(entry.toMap());
  return out;
}

QStringList FsParse::stringList(const Value& value) {
  if (value.type() != ValueType::Array) return {};
  QStringList out;
  for (const Value& entry : value.toArray()) {
    // Nulls are dropped before textForm, which would otherwise add the text "null" to the list.
    if (entry.isNull()) continue;
    QString text = textForm(entry);
    if (!text.isEmpty()) out.append(std::move(text));
  }
  return out;
}

QString FsParse::personName(const Value& value, const QString& fallback) {
  // The fallback takes the same path as a stored text, so it is capitalised too.
  const QString text = string(value, fallback);
  return isBlank(text) ? text : capitalizeName(text);
}

std::optional<QString> FsParse::personNameOrNull(const Value& value) {
  const std::optional<QString> text = stringOrNull(value);
  // Tells a missing name (none) from a blank one, which is returned as stored; capitalizeName sees
  // neither.
  if (!text || isBlank(*text)) return text;
  return capitalizeName(*text);
}

QStringList FsParse::personNames(const Value& value) {
  QStringList names = stringList(value);
  // Names are changed in place and blank ones stay, so the result has the same length and order as
  // stringList gives.
  for (QString& name : names)
    if (!isBlank(name)) name = capitalizeName(name);
  return names;
}

}  // namespace dorv::core
