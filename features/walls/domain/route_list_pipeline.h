// What the wall page's route list shows, computed from the wall's routes: the visible base list,
// the tag and rule chips, the filters of the climber's own progress, the seven orders, the
// search, and the query limits. Pure functions over values, so the list view only renders them.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/docdb/value.h"

namespace dorv::core {
class ContentShield;
}
namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::walls {

// The orders of the list, in the order of the sort sheet. `bySector` is not offered in this build.
enum class SortMode { bySector, newest, oldest, hardest, easiest, mostPopular, mostAttempted };
// The climber's own progress on a route, in the order of the filter sheet.
enum class FilterMode { notTried, inProgress, notSent, sent };

inline size_t qHash(FilterMode mode, size_t seed = 0) { return ::qHash(int(mode), seed); }

// The route flags the list treats as rules, in their order.
const QStringList& routeRuleKeys();
// The route's flag for a rule key; false for any other key.
bool hasRule(const routes::ClimbingRoute& route, const QString& rule);

// The chip selections: tags of which a route must carry one, tags it must not carry, rules of
// which it must have one, rules it must not have.
struct RouteChipFilter {
  QSet<QString> selectedTags;
  QSet<QString> excludedTags;
  QSet<QString> requiredRules;
  QSet<QString> excludedRules;
};

// Routes of a sector (when one is given) that the viewer may see, in the given order.
QList<routes::ClimbingRoute> visibleWallRoutes(const QList<routes::ClimbingRoute>& routes, const QString& wallId,
                                               const std::optional<QString>& sectorId, bool adminMode,
                                               const std::optional<QString>& viewerUid,
                                               const core::ContentShield& shield);

// Every tag of the routes once, in the order they first occur. Tags chosen on a chip that no route
// carries follow, so that their chips stay on show and can be cleared.
QStringList chipTags(const QList<routes::ClimbingRoute>& base, const RouteChipFilter& filter);
// The rule keys offered as chips: those a route has, and those chosen on a chip.
QStringList offeredRules(const QList<routes::ClimbingRoute>& base, const RouteChipFilter& filter);

QList<routes::ClimbingRoute> applyTagFilter(QList<routes::ClimbingRoute> routes, const RouteChipFilter& filter);

// `own` holds the viewer's records by route id.
QList<routes::ClimbingRoute> applyFilterModes(QList<routes::ClimbingRoute> routes, const QSet<FilterMode>& modes,
                                              const QHash<QString, routes::RouteStat>& own);

// Sends and attempts of every climber per route id, from the wall's statistics documents.
struct RouteActivity {
  QHash<QString, int> sends;
  QHash<QString, qint64> attempts;
};
RouteActivity countRouteActivity(const QList<platform::docdb::Map>& statistics);
// Whether a record's "sent" counts as a send: the flag true, a number other than 0, or "true" in
// any letter case.
bool sentValue(const platform::docdb::Value& value);
// 5 per send plus the attempts beyond the sends.
qint64 routePopularity(const QString& routeId, const RouteActivity& activity);

// The position of the route's sector among the wall's sectors; after all of them when it has none.
int sectorIndex(const routes::ClimbingRoute& route, const QList<WallSector>& sectors);
// A sorted copy; ties are broken by the route's `order` except under the two activity orders.
QList<routes::ClimbingRoute> applySortMode(QList<routes::ClimbingRoute> routes, SortMode mode,
                                           const RouteActivity& activity, const QList<WallSector>& sectors);

// The texts a search matches a route by: name, grade, creator, co-authors, description, and each
// tag with its label.
QStringList routeSearchTexts(const routes::ClimbingRoute& route, const l10n::AppLocalizations& l);
QList<routes::ClimbingRoute> applySearch(const QList<routes::ClimbingRoute>& routes, const QString& query,
                                         const l10n::AppLocalizations& l);

// The routes the list asks the database for: the page in the newest-first order, else 500.
inline constexpr int kRoutePageSize = 20;
inline constexpr int kRouteListMaxRoutes = 500;
int routeQueryLimit(SortMode mode, bool searching, int pageLimit);
// The load-more row: only in the newest-first order without a search, while a full page came.
bool routesHaveMore(SortMode mode, bool searching, int documentCount, int pageLimit);
// The sort and filter controls: on walls with 15 routes or more, or while more than a page is asked for.
bool showRouteControls(int documentCount, int queryLimit);

}  // namespace dorv::walls
