// Why leaving the application now would lose work ("uploads", unsent scores): a process-wide set.
#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace dorv::core {

// Adds the reason when active, else removes it.
void setLeaveReason(const QString& reason, bool active);
const QSet<QString>& leaveReasons();

// Calls `changed` after each change of the set until the returned id is given to
// unwatchLeaveReasons.
int watchLeaveReasons(std::function<void()> changed);
void unwatchLeaveReasons(int id);

}  // namespace dorv::core
