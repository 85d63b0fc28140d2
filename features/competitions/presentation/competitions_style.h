// The fixed colours of the competition views and the sizes several of them share. A colour is the
// same in both themes unless its name says which theme it is for, and is defined by the
// application's fixed colours where it is one of them (the theme's own colours come from AppColors
// when painting). The exported ranking files keep their own print colours beside the code that
// writes them.
//
//   p.setBrush(core::withOpacity(QColor::fromRgba(kCompBlue), 0.12));   // a brand blue tint
#pragma once

#include "core/theme/app_colors.h"

#include <QColor>
#include <QString>

namespace dorv::competitions {

// A scheduled competition, a boulder tried or reached to its zone, the live tabs' indicator,
// selections, the grade chips and the organizer's actions.
inline constexpr QRgb kCompBlue = core::kBrandBlue;
// The last minute and overtime of the countdown, the "live" dot, sync problems, finishing and
// deleting a competition, undoing a top.
inline constexpr QRgb kCompRed = core::kErrorRed;
// A running competition, a topped boulder on the map, a saved scorecard, confirming a top, the
// start of a run, a visible draft.
inline constexpr QRgb kCompGreen = 0xFF10B981;
// A finished competition, a boulder tried without zone, the offline and info banners, zones in the
// ranking, stopping a run, and (on the dark page) unfinished drafts and boulders.
inline constexpr QRgb kCompAmber = 0xFFF59E0B;
// A migrated competition: a grey that reads on the cards of both themes.
inline constexpr QRgb kCompMigratedGrey = 0xFF606C89;

// The deep green of a top: the fill of a topped boulder's status and of the "top" button, the
// running badge of the pinned card (white small letters read on it), and the visible draft's text
// on the light page (the bright green stays under 4.5:1 there).
inline constexpr QRgb kCompDeepGreen = 0xFF047857;
// The amber as text on the light page (the bright amber stays under 4.5:1 there): the unfinished
// drafts and boulders.
inline constexpr QRgb kCompAmberOnLight = 0xFFB45309;
// The boulder sheet's status line on the light page: its background is lighter, so even the
// usual darker amber stays under 4.5:1 there.
inline constexpr QRgb kBoulderSheetAmberOnLight = 0xFF92400E;
// The wizard's missing line and its error texts on the light page.
inline constexpr QRgb kWizardAmberOnLight = 0xFF9A5B00;
inline constexpr QRgb kWizardRedOnLight = 0xFFC81E1E;
// The accent as text on the blue-tinted grade chips of the light theme: the plain accent reads
// 4.0:1 there.
inline constexpr QRgb kGradeChipTextOnLight = 0xFF145DB5;

// A flashed boulder: the pin on the map, and the fill of its status (white letters read on it).
inline constexpr QRgb kCompFlashPin = 0xFFFF6B35;
inline constexpr QRgb kCompFlashFill = 0xFFC2410C;
// A boulder reached to its zone, in the status counts: the fill, and its text on the dark page.
inline constexpr QRgb kCompZoneFill = 0xFF6D28D9;
inline constexpr QRgb kCompZoneTextDark = 0xFFB79CF7;

// The ink of a run button's label on the green and on the amber fill (white on them stays
// under 3:1).
inline constexpr QRgb kRunInkOnGreen = 0xFF052E1F;
inline constexpr QRgb kRunInkOnAmber = 0xFF3A2400;

// The projector view of the join password: its dark page and its muted captions, and the dark
// password on the white QR box of the invite sheet.
inline constexpr QRgb kProjectorBackground = 0xFF0B1020;
inline constexpr QRgb kProjectorMuted = 0xFF9BB1D8;

// The gradients of the pinned competition card, top left to bottom right: open and locked.
inline constexpr QRgb kPinnedCardFrom = 0xFF1A73E8;
inline constexpr QRgb kPinnedCardTo = 0xFF0D47A1;
inline constexpr QRgb kPinnedLockedFrom = 0xFF9AA0A6;
inline constexpr QRgb kPinnedLockedTo = 0xFF6B7280;

// The organizer's wizard and settings page: the widest their content column gets, and the largest
// cover and map image they pick, at the picker's image quality.
inline constexpr int kCompContentMaxWidth = 760;
inline constexpr int kCompCoverMaxSide = 1600;
inline constexpr int kCompMapMaxSide = 2400;
inline constexpr int kCompPickQuality = 85;

// A style sheet's spelling of a fixed colour ("#rrggbb").
inline QString compColourName(QRgb colour) { return QColor::fromRgba(colour).name(); }

}  // namespace dorv::competitions
