// Why leaving the application now would lose work ("uploads", unsent scores): a process-wide set.
#pragma once

#include <QSet>
#include <QString>

namespace dorv::core {

// Adds the reason when active, else removes it.
void setLeaveReason(const QString& reason, bool active);
const QSet<QString>& leaveReasons();

}  // namespace dorv::core
