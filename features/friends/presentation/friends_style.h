// The fixed colours of the friends feature's views: the same in both themes, each defined by the
// application's fixed colours (the theme's own colours come from AppColors when painting).
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>
#include <QString>

namespace dorv::friends {

// The join screen's waiting mark and its "joined" ring.
inline constexpr QRgb kFriendsAccent = core::kBrandBlue;
inline constexpr QRgb kFriendsJoined = 0xFF16A34A;
inline constexpr QRgb kFriendsFailed = core::kErrorRed;

// A style sheet's spelling of a fixed colour ("#1769cc").
inline QString friendsColourName(QRgb colour) { return QColor::fromRgba(colour).name(); }

}  // namespace dorv::friends
