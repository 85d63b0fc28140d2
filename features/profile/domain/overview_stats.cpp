/*
 * Turns a climber's sends and records into the figures of the profile overview. The climb scope
 * first empties or keeps both lists whole, then totals and projects come from the records, while
 * flashes and grade levels come from the sends. Rates and averages are worked out last, because
 * they divide by the finished totals.
 */
#include "features/profile/domain/overview_stats.h"

#include <algorithm>
#include <cmath>

#include "core/constants/grade_scales.h"
#include "core/utils/grade_levels.h"

namespace dorv::profile {

using routes::RouteStat;

// Also used on its own: it applies no climb scope, so a caller that needs one must filter the
// records first.
QList<RouteStat> projectsOf(const QList<RouteStat>& records, const QSet<QString>& dismissed) {
  QList<RouteStat> projects;
  for (const RouteStat& r : records)
    if (!r.sent && r.attempts >= 1 && !dismissed.contains(r.routeId)) projects.append(r);
  // The stable sort keeps records with equal attempts in the order they were given.
  std::stable_sort(projects.begin(), projects.end(),
                   [](const RouteStat& a, const RouteStat& b) { return a.attempts > b.attempts; });
  return projects;
}

OverviewStats computeOverviewStats(const std::optional<QList<RouteStat>>& sends,
                                   const std::optional<QList<RouteStat>>& records, routes::ClimbScope scope,
                                   const QSet<QString>& dismissed) {
  // The scope decides for every record alike: indoor records count unless the scope is outdoor.
  const bool allows = routes::climbScopeAllowsIndoor(scope);
  // A list still loading and a list ruled out by the scope both become empty here, so the code
  // below needs no further checks.
  const QList<RouteStat> s = allows && sends ? *sends : QList<RouteStat>();
  const QList<RouteStat> a = allows && records ? *records : QList<RouteStat>();
  OverviewStats out;
  // Tests the optionals as well as the copies, since an unloaded list also gives an empty copy.
  // With a scope that excludes indoor, loaded lists count as no activity whatever they hold.
  out.noActivity = sends && records && s.isEmpty() && a.isEmpty();
  out.projects = projectsOf(a, dismissed);
  for (const RouteStat& r : a)
    if (!r.triesUnknown) out.attempts += r.attempts;
  out.sends = int(s.size());
  QList<int> levels;
  for (const RouteStat& r : s) {
    // Zero attempts on a send marks a flash.
    if (r.attempts == 0) ++out.flashes;
    // The original grade wins over the user's own; the route list filter chooses the other way
    // round.
    const std::optional<QString> grade = r.originalGrade ? r.originalGrade : r.userGrade;
    // A send without a usable grade still counts in sends and flashes, but not in the levels.
    if (!grade || core::GradeScales::isUnknown(grade)) continue;
    const std::optional<int> level = core::GradeUtils::toLevel(grade);
    if (!level) continue;
    levels.append(*level);
    // A linear search keeps the levels in the order first met: levels 5, 3, 5 give (5, 2), (3, 1).
    auto it = std::find_if(out.levelCounts.begin(), out.levelCounts.end(),
                           [&](const std::pair<int, int>& e) { return e.first == *level; });
    if (it == out.levelCounts.end())
      out.levelCounts.append({*level, 1});
    else
      ++it->second;
  }
  if (out.sends > 0) {
    // One flash in 8 sends is 12.5 and is rounded to 13. The check above keeps the division from
    // meeting zero sends.
    out.flashRate = int(std::round(100.0 * out.flashes / out.sends));
    out.averageAttempts = QString::number(double(out.attempts) / out.sends, 'f', 1);
  }
  if (!levels.isEmpty()) {
    double sum = 0;
    for (int l : levels) sum += l;
    // Divides by the graded sends only: levels 4 and 5 average 4.5, which becomes 5.
    out.averageLevel = int(std::round(sum / levels.size()));
    out.hardestLevel = *std::max_element(levels.begin(), levels.end());
  }
  return out;
}

}  // namespace dorv::profile
