// The look of the training screen that follows from the phase and from the space it gets: the
// phase colours, tempos and labels, the compact and short body layouts and the ring's size.
#pragma once

#include <QColor>
#include <QString>

#include "features/training/domain/training_engine.h"
#include "core/theme/app_colors.h"

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::training {

inline constexpr int kMaxContentWidth = 720;
inline constexpr int kRingMinArea = 120;
inline constexpr int kRingMaxSize = 340;
inline constexpr int kRingPillFrom = 165;
inline constexpr int kRingTotalFrom = 200;
inline constexpr int kNextLineFromHeight = 275;
inline constexpr int kRingAnimationMs = 920;

inline constexpr QColor kPrepareAmber{0xF5, 0x9E, 0x0B};
inline constexpr QColor kWorkRed{0xEF, 0x44, 0x44};
inline constexpr QColor kRestGreen{0x10, 0xB9, 0x81};
inline constexpr QColor kSetBreakBlue{qRed(core::kBrandBlue), qGreen(core::kBrandBlue), qBlue(core::kBrandBlue)};

// The phase's animation tempo: one pulse per period, stronger the higher the intensity.
struct PhaseTempo {
  int periodMs;
  double intensity;
};
PhaseTempo phaseTempo(TrainingPhase phase);

// The phase colour; idle takes the theme's muted text colour.
QColor phaseColor(TrainingPhase phase, const QColor& mutedText);

// The phase's name ("Work"); idle has the preset's ring label instead, or "Waiting" in the
// picture-in-picture view.
QString phaseLabel(TrainingPhase phase, const l10n::AppLocalizations& l);
// The preset's label in the idle ring.
QString shortPresetName(const QString& presetId, const l10n::AppLocalizations& l);

struct BodyLayout {
  bool compact = false;
  bool shortHeight = false;
  bool operator==(const BodyLayout&) const = default;
};
// Compact below 640 high or when height / width is at most 1.05 (a width of 0 counts as 2);
// short below 760 high.
BodyLayout bodyLayoutFor(int width, int height);

struct RingLayout {
  bool ringAllowed = false;
  bool nextLine = false;
  int size = 0;
  bool pill = false;
  bool total = false;
  bool operator==(const RingLayout&) const = default;
};
RingLayout ringLayoutFor(int width, int height, bool hasNextPhase, bool shortHeight);

}  // namespace dorv::training
