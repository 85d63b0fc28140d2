// The dialogue through which a climber sets a route's grade: for an unknown grade first the
// question whether they really know how hard the route is, then the grade wheel, then the write
// and a note of what happened.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "platform/async/task.h"

class QWidget;

namespace dorv::routes {

// `windowOpen`: the grade is known and may still be changed (the wheel starts at it); otherwise
// the grade is unknown (the question comes first and the wheel starts at "6A"). Nothing is written
// when the wheel is dismissed, the grade stays as it is, or "?" is picked for an unknown grade.
platform::async::Task<void> showSetGradeSheet(QWidget* context, bool windowOpen, QString currentGrade,
                                              std::optional<QDateTime> gradeSetAt, QString routeId, QString wallId);

}  // namespace dorv::routes
