/*
 * Places each anchor against the visible band, turns the two places into what the pinned bar
 * repeats, and derives a scrolling row's edge fades.
 */
#include "features/routes/domain/sticky_tools_rules.h"

#include <algorithm>

namespace dorv::routes {

AnchorPlace stickyWhere(const std::optional<AnchorGeometry>& anchor, double topLine, double screenHeight) {
  if (!anchor) return AnchorPlace::inView;
  const double bottom = anchor->top + anchor->height;
  if (bottom < topLine) return AnchorPlace::above;
  if (anchor->top > screenHeight - kStickyBottomSlack) return AnchorPlace::below;
  return AnchorPlace::inView;
}

StickyShow stickyCheck(AnchorPlace types, AnchorPlace tools) {
  StickyShow show;
  show.types = types == AnchorPlace::above && tools != AnchorPlace::above;
  show.tools = show.types && tools == AnchorPlace::below;
  return show;
}

EdgeFadeEnds edgeFadeEnds(double offset, double maxExtent) { return {offset > 1, offset < maxExtent - 1}; }

double edgeFadeStop(double width) {
  // The negated test also catches NaN.
  if (!(width > 0)) return 0.4;
  // A 220 px row gives 0.1; a 44 px row gives 0.5, cut to 0.4.
  return std::clamp(kEdgeFadeLength / width, 0.0, 0.4);
}

}  // namespace dorv::routes
