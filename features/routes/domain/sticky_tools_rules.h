// When the sticky hold tools show: where an anchored part of the form (the type chooser, the tool
// bar) stands against the visible area, and which of the two the pinned bar repeats. Also the
// edge fade of the bar's sideways row: which ends fade and where the fade stops lie.
#pragma once

#include <optional>

namespace dorv::routes {

// The place of an anchored element along the screen.
enum class AnchorPlace { above = -1, inView = 0, below = 1 };

struct AnchorGeometry {
  double top = 0;  // the top edge's y on the screen
  double height = 0;
};

// An element whose top lies within this many pixels of the screen's bottom counts as below it.
inline constexpr double kStickyBottomSlack = 40;

// None (not laid out or not attached) counts as in view. `topLine` is the line under which the
// form's content shows (the top inset plus the app bar).
AnchorPlace stickyWhere(const std::optional<AnchorGeometry>& anchor, double topLine, double screenHeight);

struct StickyShow {
  bool types = false;
  bool tools = false;
  bool visible() const { return types || tools; }
  bool operator==(const StickyShow&) const = default;
};

// The bar repeats the type chooser once it has gone up while the tool bar has not, and the tool
// bar too while the form's own is still below the screen.
StickyShow stickyCheck(AnchorPlace types, AnchorPlace tools);

struct EdgeFadeEnds {
  bool start = false;
  bool end = false;
  bool operator==(const EdgeFadeEnds&) const = default;
};

// A hidden end fades over this many pixels.
inline constexpr double kEdgeFadeLength = 22;

// Which ends hide content, from the row's scroll offset and its maximum extent.
EdgeFadeEnds edgeFadeEnds(double offset, double maxExtent);
// The inner gradient stop s of the mask (stops 0, s, 1 - s, 1) for a row `width` wide.
double edgeFadeStop(double width);

}  // namespace dorv::routes
