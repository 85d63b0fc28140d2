/*
 * Selects and orders the routes of a profile list, for raw route documents and for sends. Both
 * paths filter first, through the same query match, and then sort the copies they kept, leaving
 * the caller's list untouched. Documents are ordered by their stored creation time, whereas sends
 * carry their age only in their order, so the caller must pass them newest first.
 */
#include "features/profile/domain/route_list_filter.h"

#include <algorithm>

#include "core/constants/grade_scales.h"
#include "core/grade/grade_format.h"

namespace dorv::profile {

using platform::docdb::Map;
using platform::docdb::ValueType;
using routes::RouteStat;

namespace {

// A missing key and a value of another type both give none, so a malformed document counts as
// unnamed or ungraded and stays in the list.
std::optional<QString> textField(const Map& data, const QString& key) {
  const auto it = data.constFind(key);
  if (it == data.constEnd() || it->type() != ValueType::String) return std::nullopt;
  return it->toString();
}

// Without a timestamp the result is 0, which puts the route behind later ones under newest and
// ahead of them under oldest.
qint64 createdMicros(const Map& data) {
  const auto it = data.constFind(QStringLiteral("createdAt"));
  if (it == data.constEnd() || it->type() != ValueType::Timestamp) return 0;
  return it->toTimestamp().micros;
}

// The user's own grade wins over the original one, for searching and sorting alike.
std::optional<QString> sendGrade(const RouteStat& s) { return s.userGrade ? s.userGrade : s.originalGrade; }

std::optional<QString> trimmed(const std::optional<QString>& g) {
  if (!g) return std::nullopt;
  return g->trimmed();
}

}  // namespace

bool routeMatchesQuery(const QString& name, const std::optional<QString>& grade, const QString& query) {
  // Query and haystack are both lower-cased, so "BLUE" finds "Blue".
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  // Joined into one string, so a query may run across the parts: "blue 6a" finds the route "Blue"
  // graded "6A".
  const QString haystack = name + QLatin1Char(' ') + core::GradeFormat::searchText(trimmed(grade));
  return haystack.toLower().contains(q);
}

QList<Map> shownCreatedRoutes(const QList<Map>& routes, RouteListSort sort, const QString& query) {
  QList<Map> kept;
  for (const Map& route : routes)
    if (routeMatchesQuery(textField(route, QStringLiteral("name")).value_or(QString()),
                          textField(route, QStringLiteral("grade")), query))
      kept.append(route);
  // Returns a fresh optional at each comparison; the documents themselves are not changed.
  const auto grade = [](const Map& m) { return textField(m, QStringLiteral("grade")); };
  switch (sort) {
    case RouteListSort::oldest:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const Map& a, const Map& b) { return createdMicros(a) < createdMicros(b); });
      break;
    case RouteListSort::hardest:
    case RouteListSort::easiest: {
      const bool descending = sort == RouteListSort::hardest;
      // The direction goes into the comparison instead of reversing the result, because a reversed
      // list would bring the ungraded routes to the front. Equal grades keep the order of the
      // input.
      std::stable_sort(kept.begin(), kept.end(), [&](const Map& a, const Map& b) {
        return core::GradeScales::compareForSort(grade(a), grade(b), descending) < 0;
      });
      break;
    }
    // Also takes mostAttempts, for which this function reads no count from the documents.
    default:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const Map& a, const Map& b) { return createdMicros(a) > createdMicros(b); });
  }
  return kept;
}

QList<RouteStat> shownSends(const QList<RouteStat>& sends, RouteListSort sort, const QString& query, bool flashOnly) {
  QList<RouteStat> kept;
  for (const RouteStat& s : sends) {
    // Checked before the query, since it is the cheaper test; zero attempts on a send is a flash.
    if (flashOnly && s.attempts != 0) continue;
    if (routeMatchesQuery(s.routeName.value_or(QString()), sendGrade(s), query)) kept.append(s);
  }
  switch (sort) {
    case RouteListSort::oldest:
      // Relies on the input being newest first; no date is read here.
      std::reverse(kept.begin(), kept.end());
      break;
    case RouteListSort::hardest:
    case RouteListSort::easiest: {
      const bool descending = sort == RouteListSort::hardest;
      // Sends of equal grade stay newest first, because the sort is stable and nothing has
      // reordered them before.
      std::stable_sort(kept.begin(), kept.end(), [&](const RouteStat& a, const RouteStat& b) {
        return core::GradeScales::compareForSort(sendGrade(a), sendGrade(b), descending) < 0;
      });
      break;
    }
    case RouteListSort::mostAttempts:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const RouteStat& a, const RouteStat& b) { return a.attempts > b.attempts; });
      break;
    // The kept sends already have this order.
    case RouteListSort::newest:
      break;
  }
  return kept;
}

}  // namespace dorv::profile
