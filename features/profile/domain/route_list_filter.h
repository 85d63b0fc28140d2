// Which of a profile's routes a list shows, and in which order: a search over the name and the
// grade in both scales, the sort the user picked and, for sends, the flash-only filter. The lists
// hold what their caller already read; nothing here reads the database.
//
//   const QList<RouteStat> shown = shownSends(sends, RouteListSort::hardest, query, flashOnly);
#pragma once

#include <QList>
#include <QString>

#include "features/routes/domain/route_stat.h"
#include "platform/docdb/value.h"

namespace dorv::profile {

enum class RouteListSort { newest, oldest, hardest, easiest, mostAttempts };

// Whether a name and grade pass the query: the trimmed, lower-cased query as a plain substring of
// "name grade fontLabel vLabel" in lower case; an empty query passes everything.
bool routeMatchesQuery(const QString& name, const std::optional<QString>& grade, const QString& query);

// Route documents (their data with "name", "grade" and "createdAt") kept by the query and sorted:
// newest or oldest by "createdAt" (none counts as 1970), hardest or easiest by grade with the
// ungraded ones last both ways; any other sort is newest.
QList<platform::docdb::Map> shownCreatedRoutes(const QList<platform::docdb::Map>& routes, RouteListSort sort,
                                               const QString& query);

// Sends kept by the flash filter and the query, in the given order (newest), its exact reverse
// (oldest), by grade, or by attempts, highest first.
QList<routes::RouteStat> shownSends(const QList<routes::RouteStat>& sends, RouteListSort sort, const QString& query,
                                    bool flashOnly);

}  // namespace dorv::profile
