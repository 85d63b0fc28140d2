// JSON objects of the diagnostics as document data: whole numbers become integers, so that
// counters and ids keep their type in the database.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include "platform/docdb/value.h"

namespace dorv::core {

platform::docdb::Value jsonToValue(const QJsonValue& json);
platform::docdb::Map jsonToMap(const QJsonObject& json);

}  // namespace dorv::core
