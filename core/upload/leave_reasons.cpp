#include "core/upload/leave_reasons.h"

namespace dorv::core {

namespace {
QSet<QString>& reasons() {
  static QSet<QString> set;
  return set;
}
}  // namespace

void setLeaveReason(const QString& reason, bool active) {
  if (active)
    reasons().insert(reason);
  else
    reasons().remove(reason);
}

const QSet<QString>& leaveReasons() { return reasons(); }

}  // namespace dorv::core
