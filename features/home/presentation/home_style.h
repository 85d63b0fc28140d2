// The fixed colours of the home feature's views, the same in both themes.
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>

namespace dorv::home {

// The bell's unread badge: the error red darkened so that its white count keeps 4.5:1
// (white on core::kErrorRed itself has 3.8:1).
inline constexpr QRgb kUnreadBadgeRed = 0xFFC81E1E;

}  // namespace dorv::home
