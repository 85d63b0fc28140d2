/*
 * Pure rules over records already loaded: the ordering takes its own copy of the list and the
 * naming looks at one number, so neither touches the database.
 */
#include "features/ascents/domain/route_sends.h"

#include <algorithm>

namespace dorv::ascents {

QList<routes::RouteStat> sortSendsNewestFirst(QList<routes::RouteStat> sends) {
  // Stable, so sends with equal dates, or undated ones with equal names, keep their incoming
  // order.
  std::stable_sort(sends.begin(), sends.end(), [](const routes::RouteStat& a, const routes::RouteStat& b) {
    if (a.sentAt.has_value() != b.sentAt.has_value()) return a.sentAt.has_value();
    if (a.sentAt) return *a.sentAt > *b.sentAt;
    return a.routeName.value_or(QString()) < b.routeName.value_or(QString());
  });
  return sends;
}

QString sendEventKey(std::optional<qint64> knownAttempts) {
  return knownAttempts && *knownAttempts <= 1 ? QStringLiteral("flash") : QStringLiteral("normal");
}

}  // namespace dorv::ascents
