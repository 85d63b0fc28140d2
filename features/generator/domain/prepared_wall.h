// A wall template converted once into what the route generator works on: every hold in metres on
// the unrolled wall, with its height, the angle of the wall under it, its grip, zones and size, and
// the holds sorted into start, hand, feet and top holds. Numbers, flags and lists only: it goes to
// a background worker as a copied value and never changes.
#pragma once

#include <QList>

#include <optional>

#include "features/generator/domain/wall_template.h"

namespace dorv::generator {

struct PreparedHold {
  int index = 0;  // in the template's holds
  double x = 0;   // photo fractions
  double y = 0;
  double mx = 0;      // metres sideways from the photo's centre line
  double my = 0;      // metres along the wall from the floor line
  double height = 0;  // metres above the floor line
  double angle = 0;   // degrees, of the wall section at the hold's row
  HoldGrip grip = HoldGrip::medium;
  bool inFeet = false;
  bool inTop = false;    // and not in the feet zone
  bool inStart = false;  // and not in the top zone
  double radius = 0;     // metres beyond a normal dot, 0..0.3
  std::optional<Polygon> outline;
  int size = 1;

  bool operator==(const PreparedHold&) const = default;
};

struct PreparedWall {
  QList<PreparedHold> startHolds;
  QList<PreparedHold> holds;
  QList<PreparedHold> handHolds;
  QList<PreparedHold> feetHolds;
  QList<PreparedHold> topHolds;
  double reachM = 1.75;
  double spreadLo = 0;  // the 8th percentile of the hand holds' mx
  double spreadHi = 0;  // the 92nd
  double topMy = 0;     // the mean my of the tops, else maxMy
  double maxMy = 0;

  static PreparedWall from(const WallTemplate& tpl);
  // Without hard holds, except among the feet; the figures stay those of the whole wall.
  PreparedWall withoutHardHolds() const;
};

}  // namespace dorv::generator
