// Tolerant readers of document fields: every decoder of a document reads its fields through
// these, so that a missing field or a value of an unexpected type yields a default, never an
// error.
//
//   const auto name = FsParse::personName(data.value("name"));        // "" when missing
//   const qint64 count = FsParse::integer(data.value("routeCount"));   // 0 for "abc", 7 for 7.9
//   const auto created = FsParse::dateOrNull(data.value("createdAt"));
//
// A missing field reads as the null value (QMap::value of a missing key), so it takes the same
// path as a stored null.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::core {

class FsParse {
 public:
  using Value = platform::docdb::Value;
  using Map = platform::docdb::Map;

  FsParse() = delete;

  // A text unchanged (not trimmed); null gives the fallback; any other value its text form.
  static QString string(const Value& value, const QString& fallback = {});
  static std::optional<QString> stringOrNull(const Value& value);
  // stringOrNull, trimmed; null or an empty result gives null.
  static std::optional<QString> nonEmpty(const Value& value);

  // An integer unchanged; a finite floating-point number truncated toward zero; a text trimmed
  // and parsed as a decimal integer with an optional sign (or "0x" hexadecimal). Everything else,
  // "3.5" and "1,5" included, gives the fallback.
  static qint64 integer(const Value& value, qint64 fallback = 0);
  static std::optional<qint64> intOrNull(const Value& value);
  // A finite number; a text trimmed, with every "," made a ".", parsed as a floating-point literal.
  static std::optional<double> doubleOrNull(const Value& value);
  // A boolean; a number is true when not zero; a text is true exactly when its lower-case form is
  // "true" (" true" and "1" are false). Anything else gives the fallback.
  static bool boolean(const Value& value, bool fallback = false);

  // A database timestamp as a local date-time; an ISO 8601 text; an integer as milliseconds since
  // the Unix epoch in local time. Anything else (a floating-point number included) gives null.
  static std::optional<QDateTime> dateOrNull(const Value& value);
  // A date-time of the application's own: returned unchanged (null when it is not valid).
  static std::optional<QDateTime> dateOrNull(const QDateTime& value);

  // A copy of a map; anything else gives null.
  static std::optional<Map> mapOrNull(const Value& value);
  // The entries of a list that are maps, in order; anything else gives an empty list.
  static QList<Map> mapList(const Value& value);
  // The entries of a list in their text form, nulls and empty texts dropped (blank ones stay);
  // anything else gives an empty list.
  static QStringList stringList(const Value& value);

  // string, then capitalizeName when the result is not blank.
  static QString personName(const Value& value, const QString& fallback = {});
  static std::optional<QString> personNameOrNull(const Value& value);
  static QStringList personNames(const Value& value);

  // The text form of any value: "true", "42", "2.5", "3.0", a timestamp as ISO 8601 UTC text.
  static QString textForm(const Value& value);
};

}  // namespace dorv::core
