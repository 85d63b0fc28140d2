// The fixed colours of the walls feature's views: the same in both themes, each defined by the
// application's fixed colours (the theme's own colours come from AppColors when painting).
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>

namespace dorv::walls {

// The photo header's placeholder, the current page dot on a light photo viewer, the photo badges.
inline constexpr QRgb kWallAccent = core::kBrandBlue;
// The pin of a pinned wall over the photo: the lighter blue of dark snack actions.
inline constexpr QRgb kWallPinnedBlue = core::kSnackDarkAction;
// The "sent" pill of the wall's climbers: deep green text on a light green tint, legible in both
// themes (the text keeps 4.5:1 on the tint over either card colour).
inline constexpr QRgb kWallBadgeGreenText = 0xFF047857;
inline constexpr QRgb kWallBadgeGreenTint = 0x2610B981;
// The place link sheet's error line and the route list's excluded routes.
inline constexpr QRgb kWallErrorRed = core::kErrorRed;
// The dot of a climber who is online, on the wall's climbers list.
inline constexpr QRgb kWallOnlineGreen = 0xFF10B981;

}  // namespace dorv::walls
