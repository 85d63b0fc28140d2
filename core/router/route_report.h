// What the router reports at each change of location: the location, with the secret part of join
// links masked, to the crash reporter and to analytics.
#pragma once

#include <QString>

namespace dorv::core {

// In a path segment after "/comp/" or "/friend/" (also percent-encoded inside a from parameter),
// everything after the first dot becomes "…": "/comp/id.pass" -> "/comp/id.…".
QString maskJoinTokens(const QString& location);

void reportRouteChange(const QString& location);

}  // namespace dorv::core
