// The colours of sends shared by the attempts panel and the send sheet. Fills keep their brand
// colour in both themes; text that would stand in the brand blue takes the theme's accent, which
// stays readable on the dark card.
#pragma once

#include <QColor>
#include <QWidget>

#include "core/theme/app_colors.h"

namespace dorv::ascents {

inline const QColor kSendBlue = QColor::fromRgba(core::kBrandBlue);
inline const QColor kFlashButton = QColor::fromRgba(0xFFC2410C);
inline const QColor kFlashOrange = QColor::fromRgba(0xFFFF6B35);
inline const QColor kSentGreen = QColor::fromRgba(0xFF10B981);
inline const QColor kClimbedNote = QColor::fromRgba(0xFF047857);

inline QColor sendAccent(const QWidget* context) { return core::AppColorsX::col(context).accent; }

}  // namespace dorv::ascents
