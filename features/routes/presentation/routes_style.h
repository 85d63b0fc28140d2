// The fixed colours of the routes feature's views: the same in both themes, each defined by the
// application's brand or error colour (the theme's own colours come from AppColors when painting).
//
//   p.setBrush(QColor::fromRgba(routeAccentAt(0x1F)));   // the tint behind a tag chip
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>

namespace dorv::routes {

// Selections, grade chips, progress and the tints of empty photos: the brand blue.
inline constexpr QRgb kRouteAccent = core::kBrandBlue;
// The brand blue at `alpha` (0..255).
constexpr QRgb routeAccentAt(int alpha) { return (kRouteAccent & 0x00FFFFFFu) | (QRgb(alpha) << 24); }
// The round delete button an administrator sees on every comment: a deeper red than the error red,
// so that it reads as a moderator's tool rather than as the author's own delete.
inline constexpr QRgb kCommentAdminDelete = 0xFFE53935;

}  // namespace dorv::routes
