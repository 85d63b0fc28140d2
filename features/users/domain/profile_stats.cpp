/*
 * Turns raw statistics entries into profile figures and formats training time. The entries are
 * loosely typed maps, so small readers check a field's type before it is used. computeProfileStats
 * collects totals in one pass and derives rates and averages afterwards, each behind a check that
 * keeps it from dividing by zero. The two grade readers differ in preference: the statistics take
 * originalGrade first, the chart userGrade.
 */
#include "features/users/domain/profile_stats.h"

#include <cmath>

#include "core/constants/grade_scales.h"
#include "core/utils/fs_parse.h"
#include "core/utils/grade_levels.h"
#include "features/routes/domain/route_stat.h"

namespace dorv::users {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

bool isSent(const Map& entry) {
  const auto it = entry.constFind(QStringLiteral("sent"));
  // Only a stored boolean counts: a 1 or the text "true" is not a send.
  return it != entry.constEnd() && it->type() == ValueType::Boolean && it->toBool();
}

qint64 attemptsOf(const Map& entry) { return core::FsParse::integer(entry.value(QStringLiteral("attempts")), 0); }

// A grade field as text (another type in its text form); none when absent.
std::optional<QString> gradeText(const Map& entry, const QString& key) {
  const auto it = entry.constFind(key);
  if (it == entry.constEnd() || it->type() == ValueType::Null) return std::nullopt;
  switch (it->type()) {
    case ValueType::String:
      return it->toString();
    case ValueType::Integer:
      return QString::number(it->toInt());
    case ValueType::Double:
      return QString::number(it->toDouble());
    // Present but of a type with no text form: empty text rather than none, so callers do not fall
    // back to the other grade field.
    default:
      return QString();
  }
}

int roundHalfAway(double v) { return int(std::round(v)); }  // std::round rounds halves away from zero

}  // namespace

ProfileStats computeProfileStats(const QList<Map>& entries) {
  ProfileStats s;
  QList<int> levels;
  for (const Map& entry : entries) {
    // Imported sends whose tries were not recorded (flagged, or older imports known by their
    // source) add no attempts.
    if (!routes::RouteStat::fromMap(entry).triesUnknown) s.attempts += attemptsOf(entry);
    // Attempts are added before this check, so tries on routes not yet sent also raise the average
    // per send.
    if (!isSent(entry)) continue;
    ++s.sends;
    if (attemptsOf(entry) == 0) ++s.flashes;
    std::optional<QString> grade = gradeText(entry, QStringLiteral("originalGrade"));
    if (!grade) grade = gradeText(entry, QStringLiteral("userGrade"));
    // A send without a usable grade stays in sends and flashes but adds no level.
    if (!grade || core::GradeScales::isUnknown(grade)) continue;
    const std::optional<int> level = core::GradeUtils::toLevel(grade->trimmed());
    if (!level) continue;
    levels.append(*level);
    s.levelCounts[*level] += 1;
  }
  // With 3 sends, 2 flashes and 7 attempts the rate is 66.7, rounded to 67, and the average is
  // "2.3".
  if (s.sends > 0) {
    s.flashRate = roundHalfAway(100.0 * s.flashes / s.sends);
    s.averageAttempts = QString::number(double(s.attempts) / s.sends, 'f', 1);
  }
  if (!levels.isEmpty()) {
    double sum = 0;
    int hardest = levels.front();
    for (int l : levels) {
      sum += l;
      hardest = std::max(hardest, l);
    }
    // Divided by the graded sends, not by all sends: levels 10 and 11 give 10.5, rounded to 11.
    s.averageLevel = roundHalfAway(sum / levels.size());
    s.hardestLevel = hardest;
  }
  return s;
}

GradeChartCounts gradeChartCounts(const QList<Map>& sentEntries) {
  GradeChartCounts out;
  out.total = int(sentEntries.size());
  for (const Map& entry : sentEntries) {
    std::optional<QString> grade = gradeText(entry, QStringLiteral("userGrade"));
    if (!grade) grade = gradeText(entry, QStringLiteral("originalGrade"));
    if (grade && !grade->isEmpty()) out.perGrade[*grade] += 1;
  }
  return out;
}

QString formatTrainingDuration(qint64 seconds) {
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  // Hours truncate; the remainders are taken from 0 up, so a negative total cannot print "-1".
  const qint64 rest = ((seconds % 3600) + 3600) % 3600;
  // 3725 leaves a rest of 125, hence 2 minutes and 5 seconds. Padding never cuts, so 360000 gives
  // "100:00:00".
  return two(seconds / 3600) + QLatin1Char(':') + two(rest / 60) + QLatin1Char(':') + two(rest % 60);
}

}  // namespace dorv::users
