// A ready wall template for the generator screen's tests and the language walk: a named template
// with a photo whose host refuses, a 4 m wall at 20°, and 45 holds in nine rows with tops.
#pragma once

#include "features/generator/domain/wall_template.h"

namespace dorv::generator::test {

inline WallTemplate readyScreenTemplate(const QString& authorId, const QString& wallId = QStringLiteral("w1")) {
  WallTemplate t;
  t.wallId = wallId;
  t.authorId = authorId;
  t.authorName = QStringLiteral("Ada");
  t.name = QStringLiteral("Left overhang");
  t.photoUrl = QStringLiteral("http://127.0.0.1:9/walls/") + wallId + QStringLiteral("/generator/1.jpg");
  t.photoW = 3000;
  t.photoH = 4000;
  t.bounds = {0.93, 0.07};
  t.sections = {WallSection{4, 20}};
  t.feet = ZoneLine{0.84, 0.84, false, true};
  t.top = ZoneLine{0.2, 0.2, false, true};
  t.startLo = ZoneLine{0.8, 0.8, false, true};
  t.startHi = ZoneLine{0.55, 0.55, false, true};
  t.reach = ReachCircle{0.5, 0.55, 0.3};
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < 5; ++col) {
      TemplateHold h;
      h.x = 0.14 + 0.18 * col + 0.03 * (row % 2);
      h.y = 0.1 + 0.095 * row;
      h.grip = HoldGrip((row + col) % 3);
      t.holds.append(h);
    }
  return t;
}

}  // namespace dorv::generator::test
