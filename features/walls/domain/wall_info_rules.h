// What the wall information page computes from the wall's routes and climbers' records, and the
// rules of the link scanner: the in-app path of a scanned code and when the scanner must go.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::walls {

// The counts of the statistics card over the `userRouteStats` documents of one wall: climbs are
// the records whose "sent" is the boolean true, flashes those of them with 0 attempts, attempts
// the sum over all records (missing or unreadable counts as 0).
struct WallClimbCounts {
  qint64 climbs = 0;
  qint64 flashes = 0;
  qint64 attempts = 0;
  bool operator==(const WallClimbCounts&) const = default;
};
WallClimbCounts countWallClimbs(const QList<platform::docdb::Map>& records);

// The Fontainebleau grade at the rounded mean position of the graded routes (unknown, project
// and empty grades are left out); none when no route counts.
std::optional<QString> averageFontGrade(const QList<std::optional<QString>>& grades);

// The in-app path a scanned text opens: the path (or "/") of a link on one of the product's own
// hosts, with or without "www.", whatever the scheme; query and fragment dropped. None for any
// other text.
std::optional<QString> scannedInAppPath(const QString& raw);
// Whether the scanner may stay open at the router's location: only inside the walls branch.
bool scannerMayStayAt(const QString& location);

}  // namespace dorv::walls
