/*
 * Narrows, orders and searches a wall's routes, with lists going in and new lists coming out, and
 * keeps no state between calls beyond the constant rule keys. The list from visibleWallRoutes can
 * feed both the chip builders, which read it, and the filters, which drop routes from it.
 * Statistics documents take a side path: countRouteActivity has to total them before applySortMode
 * can rank by popularity or attempts. The query limit and the load-more test share one condition,
 * newest first without a search, and must change together.
 */
#include "features/walls/domain/route_list_pipeline.h"

#include <algorithm>

#include "core/constants/grade_scales.h"
#include "core/grade/grade_format.h"
#include "core/moderation/content_shield.h"
#include "core/utils/fs_parse.h"
#include "core/utils/fuzzy_search.h"
#include "core/utils/route_tag_utils.h"
#include "core/utils/time_ago.h"

namespace dorv::walls {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;
using routes::ClimbingRoute;

// The order here is the order of the chips in offeredRules. A key added here also needs a branch
// in hasRule, or no route will ever match it.
const QStringList& routeRuleKeys() {
  static const QStringList keys = {QStringLiteral("noMatching"), QStringLiteral("allFeet"), QStringLiteral("campus")};
  return keys;
}

bool hasRule(const ClimbingRoute& route, const QString& rule) {
  if (rule == QLatin1String("noMatching")) return route.noMatching;
  if (rule == QLatin1String("allFeet")) return route.allFeet;
  if (rule == QLatin1String("campus")) return route.campus;
  return false;
}

QList<ClimbingRoute> visibleWallRoutes(const QList<ClimbingRoute>& routes, const QString& wallId,
                                       const std::optional<QString>& sectorId, bool adminMode,
                                       const std::optional<QString>& viewerUid, const core::ContentShield& shield) {
  QList<ClimbingRoute> base;
  base.reserve(routes.size());
  for (const ClimbingRoute& r : routes) {
    // With a sector given, a route that has no sector is dropped too, since an empty optional
    // never equals a filled one.
    if (sectorId && r.sectorId != sectorId) continue;
    if (!core::isVisibleTo(r.creatorId, r.hidden, adminMode, viewerUid)) continue;
    if (shield.hidesRoute(r.creatorId, r.id, wallId, r.coAuthorIds)) continue;
    base.append(r);
  }
  return base;
}

// `seen` spans both passes, so a tag that is on a route, selected and excluded still gives one
// chip. Routes tagged [b, a] and [a, c] with z selected and d excluded give b, a, c, d, z.
QStringList chipTags(const QList<ClimbingRoute>& base, const RouteChipFilter& filter) {
  QStringList tags;
  QSet<QString> seen;
  for (const ClimbingRoute& r : base)
    for (const QString& t : r.tags)
      if (!seen.contains(t)) {
        seen.insert(t);
        tags.append(t);
      }
  // A chosen tag that no route carries (say, the tag a link opened the page with): sorted, so the
  // chips do not move between builds.
  QStringList chosen;
  for (const QSet<QString>* set : {&filter.selectedTags, &filter.excludedTags})
    for (const QString& t : *set)
      if (!seen.contains(t)) {
        seen.insert(t);
        chosen.append(t);
      }
  std::sort(chosen.begin(), chosen.end());
  return tags + chosen;
}

QStringList offeredRules(const QList<ClimbingRoute>& base, const RouteChipFilter& filter) {
  QStringList offered;
  for (const QString& rule : routeRuleKeys()) {
    // A chosen rule stays offered even when no route has it, so its chip can still be cleared.
    const bool chosen = filter.requiredRules.contains(rule) || filter.excludedRules.contains(rule);
    if (chosen || std::any_of(base.begin(), base.end(), [&](const ClimbingRoute& r) { return hasRule(r, rule); }))
      offered.append(rule);
  }
  return offered;
}

// A route must pass all four groups, while within a group one match decides. Requiring noMatching
// and campus keeps a route that has only campus; a tag both selected and excluded drops its
// routes, as exclusion is tested on its own.
QList<ClimbingRoute> applyTagFilter(QList<ClimbingRoute> routes, const RouteChipFilter& filter) {
  auto dropIf = [&routes](auto predicate) {
    routes.erase(std::remove_if(routes.begin(), routes.end(), predicate), routes.end());
  };
  if (!filter.excludedRules.isEmpty())
    dropIf([&](const ClimbingRoute& r) {
      return std::any_of(filter.excludedRules.begin(), filter.excludedRules.end(),
                         [&](const QString& k) { return hasRule(r, k); });
    });
  // The guard is needed: none_of over an empty set is true, so without it an unused filter would
  // drop every route. The same holds for the selected tags below.
  if (!filter.requiredRules.isEmpty())
    dropIf([&](const ClimbingRoute& r) {
      return std::none_of(filter.requiredRules.begin(), filter.requiredRules.end(),
                          [&](const QString& k) { return hasRule(r, k); });
    });
  if (!filter.excludedTags.isEmpty()) {
    // The generator's mark is sometimes stored with white space around it; excluding it drops
    // those too.
    const bool generatorExcluded = std::any_of(filter.excludedTags.begin(), filter.excludedTags.end(),
                                               [](const QString& t) { return core::RouteTagUtils::isGeneratorTag(t); });
    dropIf([&](const ClimbingRoute& r) {
      for (const QString& t : r.tags) {
        if (filter.excludedTags.contains(t)) return true;
        // Only the generator's mark is compared trimmed; other excluded tags must match the stored
        // text exactly.
        if (generatorExcluded && core::RouteTagUtils::isGeneratorTag(t.trimmed())) return true;
      }
      return false;
    });
  }
  if (!filter.selectedTags.isEmpty())
    dropIf([&](const ClimbingRoute& r) {
      return std::none_of(r.tags.begin(), r.tags.end(),
                          [&](const QString& t) { return filter.selectedTags.contains(t); });
    });
  return routes;
}

namespace {

// A null `stat` means the climber has no record, which counts as both not tried and not sent.
// Three attempts without a send match inProgress and notSent; a send with 0 attempts matches sent
// alone.
bool matchesMode(FilterMode mode, const routes::RouteStat* stat) {
  switch (mode) {
    case FilterMode::notTried:
      return !stat || (stat->attempts == 0 && !stat->sent);
    case FilterMode::inProgress:
      return stat && stat->attempts >= 1 && !stat->sent;
    case FilterMode::notSent:
      return !stat || !stat->sent;
    case FilterMode::sent:
      return stat && stat->sent;
  }
  return false;
}

}  // namespace

// Modes widen each other: a route stays if it matches at least one, and no modes means no
// filtering.
QList<ClimbingRoute> applyFilterModes(QList<ClimbingRoute> routes, const QSet<FilterMode>& modes,
                                      const QHash<QString, routes::RouteStat>& own) {
  if (modes.isEmpty()) return routes;
  routes.erase(std::remove_if(routes.begin(), routes.end(),
                              [&](const ClimbingRoute& r) {
                                const auto it = own.constFind(r.id);
                                const routes::RouteStat* stat = it == own.constEnd() ? nullptr : &*it;
                                return std::none_of(modes.begin(), modes.end(),
                                                    [&](FilterMode m) { return matchesMode(m, stat); });
                              }),
               routes.end());
  return routes;
}

// Text is compared whole and untrimmed, so "TRUE" counts, but "1" or "true" with spaces around it
// does not.
bool sentValue(const Value& value) {
  switch (value.type()) {
    case ValueType::Boolean:
      return value.toBool();
    case ValueType::Integer:
    case ValueType::Double:
      return value.toDouble() != 0;
    case ValueType::String:
      return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
      return false;
  }
}

RouteActivity countRouteActivity(const QList<Map>& statistics) {
  RouteActivity activity;
  for (const Map& doc : statistics) {
    const auto id = doc.constFind(QStringLiteral("routeId"));
    const QString routeId = id == doc.constEnd() ? QString() : core::FsParse::textForm(*id);
    // A record without a route id cannot be credited to a route, so it is left out of both totals.
    if (routeId.isEmpty()) continue;
    // Each document adds at most one send, while its attempts are summed. Records of 3 attempts
    // with a send and 2 without give 1 send and 5 attempts, a popularity of 5 + 4 = 9.
    if (sentValue(doc.value(QStringLiteral("sent")))) activity.sends[routeId] += 1;
    activity.attempts[routeId] += core::FsParse::integer(doc.value(QStringLiteral("attempts")));
  }
  return activity;
}

qint64 routePopularity(const QString& routeId, const RouteActivity& activity) {
  const qint64 sends = activity.sends.value(routeId);
  const qint64 attempts = activity.attempts.value(routeId);
  // The floor at 0 keeps sends recorded without attempts from costing points: 2 sends and 0
  // attempts score 10, not 8. A route with no records scores 0.
  return 5 * sends + std::max<qint64>(0, attempts - sends);
}

// A sector id that matches none of the wall's sectors also sorts last, like a missing one.
int sectorIndex(const ClimbingRoute& route, const QList<WallSector>& sectors) {
  for (qsizetype i = 0; i < sectors.size(); ++i)
    if (route.sectorId && sectors.at(i).id == *route.sectorId) return int(i);
  return int(sectors.size());
}

QList<ClimbingRoute> applySortMode(QList<ClimbingRoute> routes, SortMode mode, const RouteActivity& activity,
                                   const QList<WallSector>& sectors) {
  // The route's own date wins over its creation time, for both date orders.
  const auto dateOf = [](const ClimbingRoute& r) { return r.routeDate.value_or(r.createdAt); };
  // Negative when a comes first.
  const auto primary = [&](const ClimbingRoute& a, const ClimbingRoute& b) -> qint64 {
    switch (mode) {
      case SortMode::bySector:
        return sectorIndex(a, sectors) - sectorIndex(b, sectors);
      case SortMode::newest:
        return dateOf(b).toMSecsSinceEpoch() - dateOf(a).toMSecsSinceEpoch();
      case SortMode::oldest:
        return dateOf(a).toMSecsSinceEpoch() - dateOf(b).toMSecsSinceEpoch();
      case SortMode::hardest:
        return core::GradeScales::compareForSort(a.grade, b.grade, true);
      case SortMode::easiest:
        return core::GradeScales::compareForSort(a.grade, b.grade, false);
      case SortMode::mostPopular:
        return routePopularity(b.id, activity) - routePopularity(a.id, activity);
      case SortMode::mostAttempted:
        return activity.attempts.value(b.id) - activity.attempts.value(a.id);
    }
    return 0;
  };
  const bool byOrder = mode != SortMode::mostPopular && mode != SortMode::mostAttempted;
  // The comparison must return false for full ties, as the sort requires a strict order. Being
  // stable, it then leaves tied routes in their incoming order, which is what decides ties under
  // the two activity orders.
  std::stable_sort(routes.begin(), routes.end(), [&](const ClimbingRoute& a, const ClimbingRoute& b) {
    const qint64 p = primary(a, b);
    if (p != 0) return p < 0;
    return byOrder && a.order < b.order;
  });
  return routes;
}

QStringList routeSearchTexts(const ClimbingRoute& route, const l10n::AppLocalizations& l) {
  QStringList texts{route.name, core::GradeFormat::searchText(route.grade), route.creatorName};
  texts += route.coAuthorNames;
  if (route.description && !route.description->isEmpty()) texts.append(*route.description);
  // Both the stored tag and its label go in, so a search can match either.
  for (const QString& tag : route.tags) texts << tag << core::RouteTagUtils::localizedLabel(l, tag);
  return texts;
}

QList<ClimbingRoute> applySearch(const QList<ClimbingRoute>& routes, const QString& query,
                                 const l10n::AppLocalizations& l) {
  return core::fuzzyFilter(routes, query, [&l](const ClimbingRoute& r) { return routeSearchTexts(r, l); });
}

// Other orders and searches work on the routes already fetched, so a single page would rank or
// search only that page. With a page limit of 40, newest asks for 40 and hardest for 500.
int routeQueryLimit(SortMode mode, bool searching, int pageLimit) {
  return mode == SortMode::newest && !searching ? pageLimit : kRouteListMaxRoutes;
}

// A full page is only a hint that more exist: at a limit of 20, 20 documents give true and 19 give
// false.
bool routesHaveMore(SortMode mode, bool searching, int documentCount, int pageLimit) {
  return mode == SortMode::newest && !searching && documentCount >= pageLimit;
}

// The second test keeps the controls up after a switch to, say, hardest: the limit is then 500, so
// even a wall with 3 routes lets the user switch back.
bool showRouteControls(int documentCount, int queryLimit) { return documentCount >= 15 || queryLimit > kRoutePageSize; }

}  // namespace dorv::walls
