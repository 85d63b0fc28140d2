// A point in time with the database's microsecond precision (microseconds since the Unix epoch, UTC).
#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <compare>

namespace dorv::platform::docdb {

struct Timestamp {
  qint64 micros = 0;

  static Timestamp fromMicros(qint64 micros) { return Timestamp{micros}; }
  static Timestamp fromDateTime(const QDateTime& time) { return Timestamp{time.toMSecsSinceEpoch() * 1000}; }
  // The current wall-clock time at microsecond resolution.
  static Timestamp now();
  QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC); }

  auto operator<=>(const Timestamp&) const = default;
};

}  // namespace dorv::platform::docdb
