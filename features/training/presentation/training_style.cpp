/*
 * Turns a phase, a preset id or the available size into colours, tempos, labels and layout
 * figures; the functions hold no state and can be called in any order. The switches list six
 * phases without a default, and the return after each switch answers for a value outside them.
 */
#include "features/training/presentation/training_style.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace dorv::training {

PhaseTempo phaseTempo(TrainingPhase phase) {
  switch (phase) {
    case TrainingPhase::idle:
      return {5200, 0.3};
    case TrainingPhase::prepare:
      return {1100, 0.8};
    case TrainingPhase::work:
      return {1600, 1.0};
    case TrainingPhase::rest:
      return {3600, 0.55};
    case TrainingPhase::cycleRest:
      return {4400, 0.5};
    case TrainingPhase::finished:
      return {3000, 0.7};
  }
  return {5200, 0.3};
}

QColor phaseColor(TrainingPhase phase, const QColor& mutedText) {
  switch (phase) {
    case TrainingPhase::idle:
      return mutedText;
    case TrainingPhase::prepare:
      return kPrepareAmber;
    case TrainingPhase::work:
      return kWorkRed;
    case TrainingPhase::rest:
    case TrainingPhase::finished:
      return kRestGreen;
    case TrainingPhase::cycleRest:
      return kSetBreakBlue;
  }
  return mutedText;
}

QString phaseLabel(TrainingPhase phase, const l10n::AppLocalizations& l) {
  switch (phase) {
    case TrainingPhase::idle:
      return l.trainingPipWaiting();
    case TrainingPhase::prepare:
      return l.trainingPhasePrepare();
    case TrainingPhase::work:
      return l.trainingPhaseWork();
    case TrainingPhase::rest:
      return l.trainingPhaseRest();
    case TrainingPhase::cycleRest:
      return l.trainingPhaseCycleRest();
    case TrainingPhase::finished:
      return l.trainingPhaseDone();
  }
  return {};
}

// The ids are compared exactly, and one that matches none of them gets the general label of the
// last line.
QString shortPresetName(const QString& id, const l10n::AppLocalizations& l) {
  if (id == QLatin1String("warmup")) return l.trainingPresetWarmup();
  if (id == QLatin1String("hang-max")) return QStringLiteral("Max Hangs");
  if (id == QLatin1String("hang-repeaters")) return QStringLiteral("Repeaters");
  if (id == QLatin1String("pull-strength")) return QStringLiteral("Weighted Pull-ups");
  if (id == QLatin1String("pull-emom")) return QStringLiteral("EMOM Pull-ups");
  if (id == QLatin1String("frenchies")) return QStringLiteral("Frenchies");
  if (id == kCustomPresetId) return l.trainingPresetCustom();
  return l.trainingPresetShort();
}

BodyLayout bodyLayoutFor(int width, int height) {
  // At 700 by 700 the ratio is 1.0, so the body is compact although 700 is above the 640 limit,
  // and short because it is below 760.
  const double ratio = width <= 0 ? 2.0 : double(height) / double(width);
  return {height < 640 || ratio <= 1.05, height < 760};
}

RingLayout ringLayoutFor(int width, int height, bool hasNextPhase, bool shortHeight) {
  RingLayout r;
  r.ringAllowed = width >= kRingMinArea && height >= kRingMinArea;
  r.nextLine = hasNextPhase && r.ringAllowed && height >= kNextLineFromHeight;
  // Room for the next-phase line is taken off the height first. For 360 by 300 with a next phase
  // and shortHeight false, the width gives 336 and the height 300 - 42 = 258, so the size is 258
  // and both pill and total are shown. An area under 120 either way loses the line and the margin
  // of 24 but still gets a size.
  const int lineRoom = r.nextLine ? (shortHeight ? 34 : 42) : 0;
  const int fromWidth = std::clamp(width - (r.ringAllowed ? 24 : 0), 0, kRingMaxSize);
  r.size = std::max(0, std::min(fromWidth, height - lineRoom));
  r.pill = r.size >= kRingPillFrom;
  r.total = r.size >= kRingTotalFrom;
  return r;
}

}  // namespace dorv::training
