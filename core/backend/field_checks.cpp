/*
 * Builds yes/no checks for document values and applies them to whole documents by field name. Each
 * function in `field` returns a closure that holds its own copy of the limits, so a check can be
 * stored in a table and run later. nullOr, arrayOf, mapOf and mapWith wrap other checks, and
 * mapWith goes back through allFieldsValid, so tables can nest. A field the table does not name is
 * refused.
 */
#include "core/backend/field_checks.h"

#include <QUrl>
#include <cmath>

namespace dorv::core {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace field {

FieldCheck text(qsizetype minLength, qsizetype maxLength) {
  return [=](const Value& v) {
    if (v.type() != ValueType::String) return false;
    // Counts UTF-16 units, not visible characters: an emoji outside the basic plane takes two of
    // maxLength.
    const qsizetype n = v.toString().size();
    return n >= minLength && n <= maxLength;
  };
}

FieldCheck trimmedText(qsizetype minLength, qsizetype maxLength) {
  return [=](const Value& v) {
    if (v.type() != ValueType::String) return false;
    const QString s = v.toString();
    // Outer white space is refused, not removed: with limits 1 and 5, "ab" passes, while " ab" and
    // a single space fail.
    return s.size() >= minLength && s.size() <= maxLength && s == s.trimmed();
  };
}

FieldCheck webUrl() {
  return [](const Value& v) {
    if (v.type() != ValueType::String) return false;
    const QString s = v.toString();
    if (s.isEmpty() || s.size() > kMaxUrlLength) return false;
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A relative address (older documents hold file names) names nothing outside the program.
    if (scheme.isEmpty()) return url.host().isEmpty() && !s.startsWith(QLatin1String("//"));
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
  };
}

FieldCheck number(double min, double max) {
  return [=](const Value& v) {
    if (!v.isNumber()) return false;
    const double d = v.toDouble();
    // NaN would fail the comparisons anyway; the finite test matters when a bound is itself
    // infinite.
    return std::isfinite(d) && d >= min && d <= max;
  };
}

FieldCheck integer(qint64 min, qint64 max) {
  return [=](const Value& v) { return v.type() == ValueType::Integer && v.toInt() >= min && v.toInt() <= max; };
}

FieldCheck boolean() {
  return [](const Value& v) { return v.type() == ValueType::Boolean; };
}

FieldCheck timestamp() {
  return [](const Value& v) { return v.type() == ValueType::Timestamp; };
}

FieldCheck oneOf(QStringList texts) {
  return [texts = std::move(texts)](const Value& v) {
    return v.type() == ValueType::String && texts.contains(v.toString());
  };
}

FieldCheck nullOr(FieldCheck check) {
  // Null is answered first, so the wrapped check never has to handle it.
  return [check = std::move(check)](const Value& v) { return v.isNull() || check(v); };
}

FieldCheck arrayOf(FieldCheck item, qsizetype maxItems) {
  return [item = std::move(item), maxItems](const Value& v) {
    if (v.type() != ValueType::Array) return false;
    const auto& entries = v.toArray();
    // Tested before the loop, so an oversized array costs no item checks; an empty one passes.
    if (entries.size() > maxItems) return false;
    for (const Value& entry : entries)
      if (!item(entry)) return false;
    return true;
  };
}

FieldCheck mapOf(FieldCheck value, qsizetype maxEntries, qsizetype maxKeyLength) {
  return [value = std::move(value), maxEntries, maxKeyLength](const Value& v) {
    if (v.type() != ValueType::Map) return false;
    const Map& m = v.toMap();
    if (m.size() > maxEntries) return false;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
      if (it.key().isEmpty() || it.key().size() > maxKeyLength || !value(it.value())) return false;
    return true;
  };
}

FieldCheck mapWith(FieldTable table, QSet<QString> required) {
  // A required key must also be in the table, or no map passes: without the key it fails here,
  // with it allFieldsValid refuses the unknown field.
  return [table = std::move(table), required = std::move(required)](const Value& v) {
    if (v.type() != ValueType::Map) return false;
    const Map& m = v.toMap();
    for (const QString& key : required)
      if (!m.contains(key)) return false;
    return allFieldsValid(table, m);
  };
}

}  // namespace field

// Looks only at the fields present, so an empty map passes and a missing field goes unnoticed.
bool allFieldsValid(const FieldTable& table, const Map& data) {
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    const auto check = table.constFind(it.key());
    if (check == table.cend() || !(*check)(it.value())) return false;
  }
  return true;
}

// Fields outside `changed` are not looked at, so a stored value that no longer fits its check does
// not block an edit elsewhere.
bool changedFieldsValid(const FieldTable& table, const Map& after, const QSet<QString>& changed) {
  for (const QString& key : changed) {
    const auto value = after.constFind(key);
    // A changed key absent from `after` was removed, which passes here even if the table does not
    // know it.
    if (value == after.cend()) continue;
    const auto check = table.constFind(key);
    if (check == table.cend() || !(*check)(*value)) return false;
  }
  return true;
}

}  // namespace dorv::core
