/*
 * Turns a hand-made list of holds into the prepared wall that the route search tests run on.
 * build() copies the holds into one list per zone and derives the wall's spread and heights from
 * them. scatteredWall() fills such a list from a seeded random source, then hands it to build().
 */
#include "tests/features/generator/synthetic_wall.h"

#include <algorithm>
#include <cmath>

#include "core/utils/random_source.h"

namespace dorv::generator::test {

PreparedWall SyntheticWall::build() const {
  PreparedWall wall;
  wall.reachM = reach_;
  wall.holds = holds_;
  QList<double> spread;
  for (const PreparedHold& h : holds_) {
    if (h.inFeet) wall.feetHolds.append(h);
    if (h.inTop) wall.topHolds.append(h);
    // A start hold is neither foot nor top, so it lands here and in startHolds below, and counts
    // towards the spread.
    if (!h.inFeet && !h.inTop) {
      wall.handHolds.append(h);
      spread.append(h.mx);
    }
    if (h.inStart) wall.startHolds.append(h);
  }
  std::sort(spread.begin(), spread.end());
  if (!spread.isEmpty()) {
    // Indexes run from 0 to size - 1. With 11 hand holds they are round(0.8) = 1 and round(9.2) =
    // 9, so one outlier at either side is left out.
    wall.spreadLo = spread[qsizetype(std::round((spread.size() - 1) * 0.08))];
    wall.spreadHi = spread[qsizetype(std::round((spread.size() - 1) * 0.92))];
  }
  for (const PreparedHold& h : holds_) wall.maxMy = std::max(wall.maxMy, h.my);
  wall.topMy = wall.maxMy;
  if (!wall.topHolds.isEmpty()) {
    double sum = 0;
    for (const PreparedHold& h : std::as_const(wall.topHolds)) sum += h.my;
    wall.topMy = sum / double(wall.topHolds.size());
  }
  return wall;
}

PreparedWall scatteredWall(int seed, int count) {
  core::RandomSource random(quint64(seed) * 7919 + 1);
  SyntheticWall wall;
  const auto grip = [&] { return HoldGrip(random.nextInt(3)); };
  // 60 holds give 7 feet and leave 46 for the hand loop; below 11 the wall still gets 4 + 4 + 3.
  const int feet = std::max(4, count / 8);
  const int starts = 4;
  const int tops = 3;
  for (int i = 0; i < feet; ++i)
    wall.add(-1.5 + 3 * random.nextDouble(), 0.05 + 0.4 * random.nextDouble(), grip(), Zone::feet);
  for (int i = 0; i < starts; ++i)
    wall.add(-0.6 + 1.2 * random.nextDouble(), 0.7 + 0.8 * random.nextDouble(), grip(), Zone::start,
             random.nextInt(4) == 0 ? 0.04 : 0);
  for (int i = 0; i < tops; ++i)
    wall.add(-0.8 + 1.6 * random.nextDouble(), 3.7 + 0.4 * random.nextDouble(), grip(), Zone::top);
  for (int i = feet + starts + tops; i < count; ++i)
    wall.add(-1.5 + 3 * random.nextDouble(), 0.5 + 3.2 * random.nextDouble(), grip(), Zone::hand,
             random.nextInt(5) == 0 ? 0.05 : 0);
  return wall.build();
}

}  // namespace dorv::generator::test
