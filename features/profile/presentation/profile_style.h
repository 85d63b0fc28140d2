// The fixed colours of the own profile's settings and deletion sheet: the reds of a destructive
// step, which stay readable on the card of either theme.
#pragma once

#include <QColor>

class QWidget;

namespace dorv::profile {

// The dark red of the deletion's armed button (white text on it reads at over 4.5:1).
inline constexpr QRgb kDangerDark = 0xFFB91C1C;
// The pale red behind the deletion's warning in the light theme.
inline constexpr QRgb kDangerPale = 0xFFFEE2E2;

// The red of the deletion's title, warning and seconds: the dark red in the light theme, a light
// red in the dark one (the dark red falls under 3:1 on a dark card).
QColor dangerTextColour(const QWidget* context);

}  // namespace dorv::profile
