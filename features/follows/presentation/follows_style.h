// The fixed colours of the follows feature's views, the same in both themes.
#pragma once

#include <QColor>

namespace dorv::follows {

// The dot of a climber who is online, in a row of the follow lists.
inline constexpr QRgb kOnlineGreen = 0xFF10B981;

}  // namespace dorv::follows
