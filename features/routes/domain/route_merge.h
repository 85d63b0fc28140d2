// The field-by-field three-way merge of a route edit: what this device changed since the edit
// began (base → local) is put into what the server holds now, and where both sides changed a
// field differently the later write wins (the device times of the two writes, then the editors'
// ids), and the field is recorded as a conflict.
//
//   const RouteMerge m = mergeRouteWithConflictResolution(base, local, server, {localMs, uid}, {serverMs,
//   serverEditor});
#pragma once

#include <QString>
#include <QStringList>

#include "features/routes/domain/climbing_route.h"

namespace dorv::routes {

struct MergeWriter {
  qint64 clientMs = 0;  // the device time of the write, epoch milliseconds
  QString editor;       // who wrote it
};

struct RouteMerge {
  ClimbingRoute route;
  // In the order of detection: "name", "grade", "description", "points", "imageUrls", "tags",
  // "noMatching", "allFeet", "campus", "routeDate", "mapX", "mapY", "creator".
  QStringList conflicts;
};

// Whether the local side wins a field both sides changed differently.
bool localWinsTie(const MergeWriter& local, const MergeWriter& server);

// Holds equal within 1e-6 in x and y, with the same type, size and photo (outlines not compared).
bool pointsEqual(const QList<RoutePoint>& a, const QList<RoutePoint>& b);

RouteMerge mergeRouteWithConflictResolution(const ClimbingRoute& base, const ClimbingRoute& local,
                                            const ClimbingRoute& server, const MergeWriter& localWriter,
                                            const MergeWriter& serverWriter);

}  // namespace dorv::routes
