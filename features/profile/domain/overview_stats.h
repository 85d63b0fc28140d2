// The climbing record of the own profile's overview, computed from the climber's sends (newest
// first) and all their records, the climb scope and the routes hidden from "in progress".
//
//   const OverviewStats s = computeOverviewStats(sends, records, scope, dismissed);
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

#include "features/routes/domain/route_stat.h"

namespace dorv::profile {

struct OverviewStats {
  int sends = 0;        // S
  qint64 attempts = 0;  // T: over every record, sent or not; imported sends without tries add 0
  int flashes = 0;      // F
  int flashRate = 0;    // percent, halves away from zero; 0 without sends
  QString averageAttempts = QStringLiteral("0");  // T / S with one decimal; "0" without sends
  std::optional<int> averageLevel;
  std::optional<int> hardestLevel;
  // Level -> sends at it, in the order each level is first met.
  QList<std::pair<int, int>> levelCounts;
  // Records tried and not sent, not hidden on this device, most attempts first.
  QList<routes::RouteStat> projects;
  // Both lists have loaded and are empty.
  bool noActivity = false;
};

// `sends` and `records` are none while they load; noActivity then stays false and the figures 0.
OverviewStats computeOverviewStats(const std::optional<QList<routes::RouteStat>>& sends,
                                   const std::optional<QList<routes::RouteStat>>& records, routes::ClimbScope scope,
                                   const QSet<QString>& dismissed);

// Records that are projects: not sent, tried at least once, not dismissed; most attempts first.
QList<routes::RouteStat> projectsOf(const QList<routes::RouteStat>& records, const QSet<QString>& dismissed);

}  // namespace dorv::profile
