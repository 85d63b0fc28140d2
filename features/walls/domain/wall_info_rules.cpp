/*
 * Reduces climb records and route grades to the figures of a wall, and decides which scanned texts
 * and locations belong to the app. Each function depends only on its arguments and on shared grade
 * and host tables, so the order of calls does not matter.
 */
#include "features/walls/domain/wall_info_rules.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/config/app_hosts.h"
#include "core/constants/grade_scales.h"
#include "core/utils/fs_parse.h"

namespace dorv::walls {

WallClimbCounts countWallClimbs(const QList<platform::docdb::Map>& records) {
  WallClimbCounts counts;
  for (const platform::docdb::Map& record : records) {
    const platform::docdb::Value sent = record.value(QStringLiteral("sent"));
    const qint64 attempts = core::FsParse::integer(record.value(QStringLiteral("attempts")));
    counts.attempts += attempts;
    if (sent.type() == platform::docdb::ValueType::Boolean && sent.toBool()) {
      ++counts.climbs;
      if (attempts == 0) ++counts.flashes;
    }
  }
  return counts;
}

std::optional<QString> averageFontGrade(const QList<std::optional<QString>>& grades) {
  double sum = 0;
  int n = 0;
  for (const std::optional<QString>& grade : grades) {
    const std::optional<int> key = core::GradeScales::sortKey(grade.value_or(QString()));
    // Keys below 100 are skipped because the position formula below counts from 100.
    if (!key || *key < 100) continue;
    sum += *key;
    ++n;
  }
  if (n == 0) return std::nullopt;
  // std::round rounds halves away from zero.
  const long position = std::lround(std::round((sum / n - 100) / 10));
  const QStringList& font = core::GradeScales::fontGrades();
  return font.at(int(std::clamp<long>(position, 0, font.size() - 1)));
}

std::optional<QString> scannedInAppPath(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QUrl url(text, QUrl::TolerantMode);
  // Text without a host, such as "/walls/1", ends here, before the host comparison.
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (!core::AppConfig::isOwnHost(url.host())) return std::nullopt;
  const QString path = url.path(QUrl::FullyEncoded);
  return path.isEmpty() ? QStringLiteral("/") : path;
}

bool scannerMayStayAt(const QString& location) { return QUrl(location).path().startsWith(QLatin1String("/walls")); }

}  // namespace dorv::walls
