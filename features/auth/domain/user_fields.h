// The user decoders' field readers, inline so that every area decoding users carries them: FsParse's tolerant readers
// by key, and the date rule of the user document (a timestamp or an ISO text; anything else, numbers included, the
// fallback).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/fs_parse.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/value.h"

namespace dorv::auth::fields {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

inline QString text(const Map& data, const char* key) {
  return core::FsParse::string(data.value(QString::fromLatin1(key)));
}

inline std::optional<QString> textOrNull(const Map& data, const char* key) {
  return core::FsParse::stringOrNull(data.value(QString::fromLatin1(key)));
}

inline std::optional<qint64> intOrNull(const Map& data, const char* key) {
  return core::FsParse::intOrNull(data.value(QString::fromLatin1(key)));
}

inline QStringList textList(const Map& data, const char* key) {
  return core::FsParse::stringList(data.value(QString::fromLatin1(key)));
}

inline QDateTime dateTime(const Value& value, const QDateTime& fallback) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime();
  if (value.type() == ValueType::String) {
    QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    if (parsed.isValid()) return parsed;
  }
  return fallback;
}

inline std::optional<QDateTime> dateTimeOrNull(const Map& data, const char* key, const QDateTime& fallback) {
  const Value v = data.value(QString::fromLatin1(key));
  if (v.isNull()) return std::nullopt;
  return dateTime(v, fallback);
}

}  // namespace dorv::auth::fields
