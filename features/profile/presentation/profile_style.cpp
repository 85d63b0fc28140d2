/*
 * Chooses the red for destructive text by asking whether the given widget's theme is dark.
 */
#include "features/profile/presentation/profile_style.h"

#include "core/theme/app_colors.h"

namespace dorv::profile {

QColor dangerTextColour(const QWidget* context) {
  return core::AppColorsX::isDark(context) ? QColor(0xF8, 0x71, 0x71) : QColor::fromRgba(kDangerDark);
}

}  // namespace dorv::profile
