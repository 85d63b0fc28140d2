// The climbing statistics of another climber's profile, computed from the raw maps of their
// `userRouteStats` documents: sends, attempts, flashes, the flash rate, the average attempts per
// send, the average and hardest difficulty level and the number of sends per level; and the counts
// per grade text of the grade chart.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::users {

struct ProfileStats {
  int sends = 0;
  qint64 attempts = 0;
  int flashes = 0;
  int flashRate = 0;                              // percent, rounded half away from zero
  QString averageAttempts = QStringLiteral("0");  // one decimal when there are sends
  std::optional<int> averageLevel;
  std::optional<int> hardestLevel;
  QMap<int, int> levelCounts;
  bool operator==(const ProfileStats&) const = default;
};

ProfileStats computeProfileStats(const QList<platform::docdb::Map>& entries);

// The grade chart of sent entries: counts per non-empty grade text ("userGrade" first, else
// "originalGrade"; a present but empty "userGrade" gives no grade) and the number of all entries.
struct GradeChartCounts {
  QMap<QString, int> perGrade;
  int total = 0;
};
GradeChartCounts gradeChartCounts(const QList<platform::docdb::Map>& sentEntries);

// Seconds as hours:minutes:seconds, each at least two digits: 3725 -> "01:02:05". The one format of
// training totals, on the own profile and on another climber's.
QString formatTrainingDuration(qint64 seconds);

}  // namespace dorv::users
