/*
 * Converts JSON to document values by recursion: jsonToValue() hands objects to jsonToMap(), which
 * calls it back for each member.
 */
#include "core/data/json_values.h"

#include <QJsonArray>

#include <cmath>

namespace dorv::core {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;

Value jsonToValue(const QJsonValue& json) {
  switch (json.type()) {
    case QJsonValue::Bool:
      return Value(json.toBool());
    case QJsonValue::Double: {
      const double d = json.toDouble();
      // Below 9.0e15, under 2^53, a double holds whole numbers exactly, so the cast loses nothing:
      // 3.0 becomes the integer 3, while 2.5 stays a double.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return Value(static_cast<qint64>(d));
      return Value(d);
    }
    case QJsonValue::String:
      return Value(json.toString());
    case QJsonValue::Array: {
      Array out;
      for (const QJsonValue& v : json.toArray()) out.append(jsonToValue(v));
      return Value(std::move(out));
    }
    case QJsonValue::Object:
      return Value(jsonToMap(json.toObject()));
    // Null and undefined both end as a default Value.
    default:
      return Value();
  }
}

Map jsonToMap(const QJsonObject& json) {
  Map out;
  for (auto it = json.begin(); it != json.end(); ++it) out.insert(it.key(), jsonToValue(it.value()));
  return out;
}

}  // namespace dorv::core
