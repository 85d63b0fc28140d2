// The fixed colours of the route generator's views: the same in both themes unless a name says
// which theme it is for, each defined by the application's fixed colours where it is one of them
// (the theme's own colours come from AppColors when painting).
//
//   p.setBrush(QColor::fromRgba(kGeneratorAccent));   // the grade badge
#pragma once

#include "core/theme/app_colors.h"
#include "platform/ui/controls.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace dorv::generator {

// The grade badge, the "next route" button, the settings button, the progress of a generating
// route and the accent of every option preview.
// The generator's sliders and segment choosers in a theme's colours: the accent, the card as their
// surface, the secondary text as muted and the theme's border as the inactive track.
inline platform::ui::ControlColours generatorControlColours(const core::AppColors& c) {
  platform::ui::ControlColours colours;
  colours.accent = c.accent;
  colours.surface = c.card;
  colours.text = c.text;
  colours.muted = c.textSecondary;
  colours.border = c.border;
  return colours;
}

inline constexpr QRgb kGeneratorAccent = core::kBrandBlue;
// A route that failed to generate, on the progress line.
inline constexpr QRgb kGeneratorRetryRed = core::kErrorRed;
// A template that is not ready yet and the mark of a route that could not be generated; on the
// light theme's white card the darker amber (4.5:1).
inline constexpr QRgb kGeneratorAmber = 0xFFF59E0B;
inline constexpr QRgb kGeneratorAmberOnLight = 0xFFB45309;

// The template's start zone and top zone over the photo, and the start and end dots of a route
// shape's preview; the dark ink of the "beta" badge on the top yellow.
inline constexpr QRgb kGeneratorStartGreen = 0xFF2E9D4A;
inline constexpr QRgb kGeneratorTopYellow = 0xFFFFB300;
inline constexpr QRgb kGeneratorInkOnYellow = 0xFF2B1D00;
// The start foot in the preview of the triangle the start feet are sought in.
inline constexpr QRgb kGeneratorStartFoot = 0xFF00C853;

// The jump's hand rings and feet.
inline constexpr QRgb kDynoHand = 0xFFFF2DAA;
inline constexpr QRgb kDynoFoot = 0xFF19E0FF;
// The custom path while it is drawn: the lighter blue of dark snack actions.
inline constexpr QRgb kDrawnPathBlue = core::kSnackDarkAction;
// The band around the route line and its used foot areas.
inline constexpr QRgb kBandCorridor = 0xFF64B5F6;
inline constexpr QRgb kBandFootArea = 0xFFFF9800;

// The template editor over its photo, shared by the overlay, the canvas's handles, the grip
// legends and the zones card: the grips of holds, the hold being placed, the zones, the reach
// circle, the section bounds and the zone labels' ink.
inline constexpr QRgb kTemplateEasy = kGeneratorStartGreen;
inline constexpr QRgb kTemplateMedium = 0xFFF08C00;
inline constexpr QRgb kTemplateHard = 0xFFD93636;
inline constexpr QRgb kTemplatePlacing = 0xFF29B6F6;
inline constexpr QRgb kTemplateStart = kGeneratorStartGreen;
inline constexpr QRgb kTemplateFeet = 0xFF6D8796;
inline constexpr QRgb kTemplateFeetLine = 0xFFCFE0EA;
inline constexpr QRgb kTemplateTop = kGeneratorTopYellow;
inline constexpr QRgb kTemplateReach = 0xFF2F86F6;
inline constexpr QRgb kTemplateBound = core::kBrandBlue;
inline constexpr QRgb kTemplateStartLabel = 0xFF1E6B34;
inline constexpr QRgb kTemplateFeetLabel = 0xFF37474F;
inline constexpr QRgb kTemplateTopLabel = 0xFF8A6000;
// The check of a finished template on the status line.
inline constexpr QRgb kTemplateDone = 0xFF10B981;
// The shadow under a drag handle and the veil over the photo while the editor is busy.
inline constexpr QRgb kTemplateKnobShadow = 0x66000000;
inline constexpr QRgb kTemplateBusyVeil = 0x88000000;

// The generator's text of `pixels` pixels in that weight.
inline QFont generatorFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

// A style sheet's spelling of a fixed colour ("#rrggbb").
inline QString generatorColourName(QRgb colour) { return QColor::fromRgba(colour).name(); }

}  // namespace dorv::generator
