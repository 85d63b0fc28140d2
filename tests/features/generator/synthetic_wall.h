// Small prepared walls made by hand for the route search tests: holds placed in wall metres on a
// vertical wall (height = position along the wall), each with its zone and grip. A hold's photo x
// carries its index, so a generated point tells which hold it is.
#pragma once

#include "features/generator/domain/prepared_wall.h"

#include <QList>

namespace dorv::generator::test {

enum class Zone { hand, start, feet, top };

class SyntheticWall {
 public:
  explicit SyntheticWall(double reach = 1.75) : reach_(reach) {}

  SyntheticWall& add(double mx, double my, HoldGrip grip = HoldGrip::medium, Zone zone = Zone::hand,
                     double radius = 0) {
    PreparedHold h;
    h.index = int(holds_.size());
    h.x = indexToX(h.index);
    h.y = 0.5;
    h.mx = mx;
    h.my = my;
    h.height = my;
    h.grip = grip;
    h.inFeet = zone == Zone::feet;
    h.inTop = zone == Zone::top;
    h.inStart = zone == Zone::start;
    h.radius = radius;
    holds_.append(h);
    return *this;
  }

  PreparedWall build() const;

  static double indexToX(int index) { return 0.001 * (index + 1); }
  static int indexOfX(double x) { return int(x * 1000 + 0.5) - 1; }

 private:
  double reach_;
  QList<PreparedHold> holds_;
};

// A wall of `count` holds scattered from a seed over 3 m by 4.2 m: feet below 0.45 m, start holds
// between 0.7 and 1.5 m near the middle, tops above 3.7 m, the rest hand holds of mixed grips.
PreparedWall scatteredWall(int seed, int count = 60);

}  // namespace dorv::generator::test
