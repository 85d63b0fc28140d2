/*
 * Holds one set of reasons and a map of numbered callbacks for the process; a change edits the set
 * first and then calls the watchers, so a callback reads the new set.
 */
#include "core/upload/leave_reasons.h"

#include <map>

namespace dorv::core {

namespace {
QSet<QString>& reasons() {
  static QSet<QString> set;
  return set;
}
std::map<int, std::function<void()>>& watchers() {
  static std::map<int, std::function<void()>> map;
  return map;
}
}  // namespace

void setLeaveReason(const QString& reason, bool active) {
  const bool changed = active ? !reasons().contains(reason) : reasons().contains(reason);
  if (active)
    reasons().insert(reason);
  else
    reasons().remove(reason);
  if (!changed) return;
  // A copy: a watcher may stop watching while it is called.
  const std::map<int, std::function<void()>> now = watchers();
  // The lookup in the live map skips a watcher removed by an earlier callback; one added meanwhile
  // waits for the next change.
  for (const auto& [id, changedNow] : now)
    if (watchers().contains(id)) changedNow();
}

int watchLeaveReasons(std::function<void()> changed) {
  static int next = 0;
  watchers().emplace(++next, std::move(changed));
  return next;
}

void unwatchLeaveReasons(int id) { watchers().erase(id); }

const QSet<QString>& leaveReasons() { return reasons(); }

}  // namespace dorv::core
