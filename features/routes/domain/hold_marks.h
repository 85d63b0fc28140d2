// How large a hold's mark is drawn: the size factor of its marker, and the clamped factor that
// scales strokes and blurs so that small holds are not drawn thinner than medium ones.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <algorithm>

namespace dorv::routes {

// The marker radius unit is multiplied by this: small 0.45, medium 0.75, large 1.5.
constexpr double holdSizeFactor(HoldMarkerSize size) {
  switch (size) {
    case HoldMarkerSize::small:
      return 0.45;
    case HoldMarkerSize::large:
      return 1.5;
    case HoldMarkerSize::medium:
      break;
  }
  return 0.75;
}

// The size factor limited to 0.85..1.2 (small and medium 0.85, large 1.2).
constexpr double holdStrokeFactor(HoldMarkerSize size) { return std::clamp(holdSizeFactor(size), 0.85, 1.2); }

// The marker radius of the hold editor at zoom 1, in pixels of the laid-out photo.
constexpr double kEditorMarkerRadius = 8;

}  // namespace dorv::routes
