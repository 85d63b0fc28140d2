/*
 * Filters notification ids before marking: trims only to test for blanks, so "a" and " a" stay two
 * ids.
 */
#include "features/notifications/domain/notifications_repository.h"

#include <QSet>

namespace dorv::notifications {

QStringList idsToMark(const QStringList& ids) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (id.trimmed().isEmpty() || seen.contains(id)) continue;
    seen.insert(id);
    kept.append(id);
  }
  return kept;
}

}  // namespace dorv::notifications
