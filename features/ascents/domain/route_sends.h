// How a climber's sends are ordered and how a send is named in the usage statistics.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/routes/domain/route_stat.h"

namespace dorv::ascents {

// Dated sends first, newest first; undated ones (the server has not set "sentAt" yet) after them,
// by route name, a missing name counting as empty.
QList<routes::RouteStat> sortSendsNewestFirst(QList<routes::RouteStat> sends);

// The key of the "route_send" event: "flash" for 0 or 1 known attempts, "normal" for more and for
// a count that could not be read (nothing suggests a flash then).
QString sendEventKey(std::optional<qint64> knownAttempts);

}  // namespace dorv::ascents
