// Tolerant readers of document fields used by the user decoders: a missing or mistyped value gives
// the default or none, never an error.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::auth::fields {

// A text as it stands; a number or bool by its text form; anything else the empty text.
QString text(const platform::docdb::Map& data, const char* key);
// None when missing or null; otherwise as text().
std::optional<QString> textOrNull(const platform::docdb::Map& data, const char* key);
// An integer; a whole double as its value; a text of digits parsed; otherwise none.
std::optional<qint64> intOrNull(const platform::docdb::Map& data, const char* key);
// The texts of a list (other elements skipped); empty when it is no list.
QStringList textList(const platform::docdb::Map& data, const char* key);
// A timestamp as its time, a text as an ISO date-time; anything else `fallback`.
QDateTime dateTime(const platform::docdb::Value& value, const QDateTime& fallback);
// None when missing or null; otherwise dateTime() with `fallback`.
std::optional<QDateTime> dateTimeOrNull(const platform::docdb::Map& data, const char* key, const QDateTime& fallback);

}  // namespace dorv::auth::fields
