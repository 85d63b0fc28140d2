// The fixed colours of the moderation views, the same in both themes, each defined by the
// application's fixed colours.
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>

namespace dorv::moderation {

// The report sheet's send button and the content menu's report row.
inline constexpr QRgb kReportRed = core::kErrorRed;

}  // namespace dorv::moderation
