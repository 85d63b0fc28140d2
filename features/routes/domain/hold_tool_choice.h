// The tool the user marks holds with, owned by the screen that shows the tools: the hold type new
// marks get, the marker size (none: the loupe, the photo can only be moved and zoomed) and the
// lasso. The tool bar, the type chooser and the landscape editor report taps; these transitions
// are what every owner applies to them, so that all of them agree.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <optional>

namespace dorv::routes {

struct HoldToolChoice {
  HoldType type = HoldType::movement;
  std::optional<HoldMarkerSize> size = HoldMarkerSize::medium;
  bool lasso = false;

  // A size tile: that size, the lasso off.
  HoldToolChoice withSize(HoldMarkerSize chosen) const;
  // A size chip of the chooser shown before any photo: that size, the lasso as it was.
  HoldToolChoice withSizeOnly(HoldMarkerSize chosen) const;
  // The lasso tile: the lasso on; coming from the loupe it marks with the medium size.
  HoldToolChoice withLasso() const;
  // The loupe tile: no size, the lasso off.
  HoldToolChoice withLoupe() const;
  // A hold type chip (also the type already chosen): that type; coming from the loupe it marks
  // with the medium size.
  HoldToolChoice withType(HoldType chosen) const;

  bool loupe() const { return !size && !lasso; }
  // Whether the size tile of `s` shows as chosen: the lasso tile wins over the size under it.
  bool sizeTileSelected(HoldMarkerSize s) const { return !lasso && size == s; }
  // Whether taps on the photo mark holds.
  bool marking() const { return size.has_value() || lasso; }
  // The size the hold editor marks with (medium while the loupe has none).
  HoldMarkerSize editorSize() const { return size.value_or(HoldMarkerSize::medium); }

  bool operator==(const HoldToolChoice&) const = default;
};

}  // namespace dorv::routes
