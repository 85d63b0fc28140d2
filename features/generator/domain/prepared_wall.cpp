/*
 * Measures a wall template through WallGeometry and sorts its holds into the lists the generator
 * searches. from() fills the full list first, then derives the role lists from the flags, may
 * promote some hand holds to tops, and takes the spread and top figures last, since they depend on
 * the final lists. A hold can sit in more than one list, for example start and hand, and its index
 * into the template is what links the copies.
 */
#include "features/generator/domain/prepared_wall.h"

#include <algorithm>
#include <cmath>

#include "features/generator/domain/wall_geometry.h"

namespace dorv::generator {

namespace {

constexpr double kNormalDotRadius = 0.016;
constexpr double kMaxExtraRadius = 0.3;
constexpr int kFallbackTops = 3;
constexpr qsizetype kFallbackMinHands = 5;

// Half the metric distance between the points a photo radius `r` to either side of (x, y).
double metersOfRadius(const WallGeometry& g, double x, double y, double r) {
  // toMeters gives the metre along the wall first and the sideways one second. Near a photo edge
  // the clamp shortens the span, so the result is smaller there.
  const auto [s1, x1] = g.toMeters(std::clamp(x + r, 0.0, 1.0), y);
  const auto [s2, x2] = g.toMeters(std::clamp(x - r, 0.0, 1.0), y);
  return std::sqrt((x1 - x2) * (x1 - x2) + (s1 - s2) * (s1 - s2)) / 2;
}

double percentile(const QList<double>& sorted, double share) {
  if (sorted.isEmpty()) return 0;
  // Nearest rank without interpolation: for 11 values a share of 0.08 gives round(0.8) = 1, the
  // second smallest.
  return sorted[qsizetype(std::round((sorted.size() - 1) * share))];
}

QList<PreparedHold> withoutHard(const QList<PreparedHold>& list) {
  QList<PreparedHold> out;
  out.reserve(list.size());
  for (const PreparedHold& h : list)
    if (h.grip != HoldGrip::hard) out.append(h);
  return out;
}

}  // namespace

PreparedWall PreparedWall::from(const WallTemplate& tpl) {
  const WallGeometry geometry(tpl);
  PreparedWall wall;
  wall.holds.reserve(tpl.holds.size());
  for (qsizetype i = 0; i < tpl.holds.size(); ++i) {
    const TemplateHold& t = tpl.holds[i];
    PreparedHold h;
    h.index = int(i);
    h.x = t.x;
    h.y = t.y;
    const auto [my, mx] = geometry.toMeters(t.x, t.y);
    h.my = my;
    h.mx = mx;
    h.inFeet = tpl.inFeetZone(t.x, t.y);
    if (t.size != 1 || t.outline) {
      // What the hold adds to a normal dot measured at the same place; a hold of size 1 without an
      // outline skips this and keeps 0.
      const double extra =
          metersOfRadius(geometry, t.x, t.y, t.photoRadius()) - metersOfRadius(geometry, t.x, t.y, kNormalDotRadius);
      h.radius = std::clamp(extra, 0.0, kMaxExtraRadius);
    }
    h.height = geometry.heightAt(t.y);
    h.angle = geometry.sections()[geometry._sectionOf(t.y)].angleDeg;
    const bool inTopZone = tpl.inTopZone(t.x, t.y);
    // Where zones overlap, the feet zone wins over the top zone, and the top zone over the start
    // zone.
    h.inTop = !h.inFeet && inTopZone;
    h.inStart = tpl.inStartZone(t.x, t.y) && !inTopZone;
    h.grip = t.grip;
    h.outline = t.outline;
    h.size = t.size;
    wall.holds.append(h);
  }
  for (const PreparedHold& h : std::as_const(wall.holds)) {
    if (h.inFeet) wall.feetHolds.append(h);
    if (h.inTop) wall.topHolds.append(h);
    if (!h.inFeet && !h.inTop) wall.handHolds.append(h);
    if (h.inStart) wall.startHolds.append(h);
  }
  // With five hand holds or more, taking three for tops leaves at least two to climb on, and
  // highest[k] stays in range.
  if (wall.topHolds.isEmpty() && wall.handHolds.size() >= kFallbackMinHands) {
    QList<PreparedHold> highest = wall.handHolds;
    std::stable_sort(highest.begin(), highest.end(),
                     [](const PreparedHold& a, const PreparedHold& b) { return a.my > b.my; });
    QList<int> taken;
    for (int k = 0; k < kFallbackTops; ++k) {
      wall.topHolds.append(highest[k]);
      taken.append(highest[k].index);
    }
    // The new tops leave the hand holds, or the same hold could be offered both as a move and as a
    // top.
    wall.handHolds.removeIf([&taken](const PreparedHold& h) { return taken.contains(h.index); });
  }
  QList<double> spread;
  spread.reserve(wall.handHolds.size());
  for (const PreparedHold& h : std::as_const(wall.handHolds)) spread.append(h.mx);
  std::sort(spread.begin(), spread.end());
  wall.spreadLo = percentile(spread, 0.08);
  wall.spreadHi = percentile(spread, 0.92);
  if (!wall.holds.isEmpty()) {
    wall.maxMy = wall.holds.first().my;
    for (const PreparedHold& h : std::as_const(wall.holds)) wall.maxMy = std::max(wall.maxMy, h.my);
  }
  if (wall.topHolds.isEmpty()) {
    wall.topMy = wall.maxMy;
  } else {
    double sum = 0;
    for (const PreparedHold& h : std::as_const(wall.topHolds)) sum += h.my;
    wall.topMy = sum / double(wall.topHolds.size());
  }
  wall.reachM = geometry.reachMeters();
  return wall;
}

PreparedWall PreparedWall::withoutHardHolds() const {
  PreparedWall w = *this;
  w.holds = withoutHard(holds);
  w.handHolds = withoutHard(handHolds);
  w.topHolds = withoutHard(topHolds);
  w.startHolds = withoutHard(startHolds);
  return w;
}

}  // namespace dorv::generator
