#include "features/auth/domain/user_fields.h"

#include <cmath>

#include "core/utils/fs_parse.h"
#include "platform/docdb/timestamp.h"

namespace dorv::auth::fields {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

QString text(const Map& data, const char* key) { return core::FsParse::string(data.value(QString::fromLatin1(key))); }

std::optional<QString> textOrNull(const Map& data, const char* key) {
  return core::FsParse::stringOrNull(data.value(QString::fromLatin1(key)));
}

std::optional<qint64> intOrNull(const Map& data, const char* key) {
  return core::FsParse::intOrNull(data.value(QString::fromLatin1(key)));
}

QStringList textList(const Map& data, const char* key) {
  return core::FsParse::stringList(data.value(QString::fromLatin1(key)));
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

std::optional<QDateTime> dateTimeOrNull(const Map& data, const char* key, const QDateTime& fallback) {
  const Value v = data.value(QString::fromLatin1(key));
  if (v.isNull()) return std::nullopt;
  return dateTime(v, fallback);
}

}  // namespace dorv::auth::fields
