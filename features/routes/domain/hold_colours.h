// The colours holds are drawn in, by type, wherever a route's holds appear (photos, thumbnails,
// the editor, the welcome guide's legend). Fills and glows use the same colour at a lower opacity.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QColor>

namespace dorv::routes {

constexpr QRgb holdTypeRgb(HoldType type) {
  switch (type) {
    case HoldType::start:
      return 0xFF00C853;
    case HoldType::movement:
      return 0xFF1A73E8;
    case HoldType::top:
      return 0xFFFFB300;
    case HoldType::feet:
      return 0xFF546E7A;
    case HoldType::zone:
      return 0xFF9C27B0;
    case HoldType::forbidden:
      return 0xFFE53935;
  }
  return 0xFF1A73E8;
}

inline QColor holdTypeColour(HoldType type) { return QColor::fromRgba(holdTypeRgb(type)); }

// The ring and outline of feet on route photos and in the editor: dark, so the grey feet colour
// still reads on a light wall.
inline constexpr QRgb kFeetInkRgb = 0xFF263238;
// An overlapping hold in the editor, whatever its type.
inline constexpr QRgb kOverlapRgb = 0xFFE53935;

}  // namespace dorv::routes
