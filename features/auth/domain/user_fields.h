// The user decoders' field readers: FsParse's tolerant readers by key, and the date rule of the user
// document (a timestamp or an ISO text; anything else, numbers included, the fallback).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::auth::fields {

// FsParse::string of the key's value.
QString text(const platform::docdb::Map& data, const char* key);
// FsParse::stringOrNull.
std::optional<QString> textOrNull(const platform::docdb::Map& data, const char* key);
// FsParse::intOrNull.
std::optional<qint64> intOrNull(const platform::docdb::Map& data, const char* key);
// FsParse::stringList.
QStringList textList(const platform::docdb::Map& data, const char* key);
// A timestamp as its time, a text as an ISO date-time; anything else `fallback`.
QDateTime dateTime(const platform::docdb::Value& value, const QDateTime& fallback);
// None when missing or null; otherwise dateTime() with `fallback`.
std::optional<QDateTime> dateTimeOrNull(const platform::docdb::Map& data, const char* key, const QDateTime& fallback);

}  // namespace dorv::auth::fields
