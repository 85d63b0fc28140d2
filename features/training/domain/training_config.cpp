/*
 * Turns a preset id, a difficulty and the custom numbers into one normalized configuration, and
 * measures and formats durations. For a preset, activeConfig goes through presetById, resolve and
 * merge; the custom plan skips all three. Bad input is clamped or replaced by a fallback, so
 * callers get no error signal.
 */
#include "features/training/domain/training_config.h"

#include <algorithm>
#include <limits>

namespace dorv::training {

TrainingConfig TrainingConfig::normalized() const {
  // Positional: the order must match the fields of TrainingConfig, as swapped ints would still
  // compile.
  return {std::max(prepSeconds, 0), std::max(workSeconds, 0), std::max(restSeconds, 0),
          std::max(rounds, 1),      std::max(sets, 1),        std::max(setBreakSeconds, 0)};
}

TrainingConfig TrainingConfig::merge(const TrainingConfigPatch& patch) const {
  TrainingConfig out = *this;
  // A present 0 still overrides: rest 0 removes the rest, while rounds 0 becomes 1 in
  // normalized().
  out.restSeconds = patch.restSeconds.value_or(restSeconds);
  out.rounds = patch.rounds.value_or(rounds);
  out.sets = patch.sets.value_or(sets);
  return out.normalized();
}

TrainingConfig TrainingPreset::resolve(TrainingDifficulty difficulty) const {
  const auto it = patches.find(difficulty);
  return config.merge(it == patches.end() ? TrainingConfigPatch{} : it->second);
}

PresetLocalizedCopy PresetLocalizedCopy::fromPreset(const TrainingPreset& p) {
  return {p.title, p.shortTitle, p.description, p.quickGuide, p.details, p.workCue, p.restCue, p.setBreakCue};
}

const TrainingPreset& presetById(const QString& id) {
  const QList<TrainingPreset>& presets = trainingPresets();
  for (const TrainingPreset& preset : presets)
    if (preset.id == id) return preset;
  // Needs a non-empty list; the returned reference points into it.
  return presets.front();
}

PresetLocalizedCopy presetCopy(const TrainingPreset& preset, const QString& languageCode) {
  const auto& tables = presetCopiesByLanguage();
  // "EN" finds "en", but a regional code such as "en-US" matches no table.
  const auto table = tables.constFind(languageCode.toLower());
  if (table != tables.constEnd()) {
    const auto copy = table->constFind(preset.id);
    if (copy != table->constEnd()) return *copy;
  }
  return PresetLocalizedCopy::fromPreset(preset);
}

TrainingConfig configOfCustomValues(const CustomValues& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

TrainingConfig activeConfig(const QString& presetId, TrainingDifficulty difficulty, const CustomValues& custom) {
  // Must precede the lookup, because presetById answers an unknown id with the first preset.
  if (presetId == kCustomPresetId) return configOfCustomValues(custom).normalized();
  return presetById(presetId).resolve(difficulty).normalized();
}

int totalSeconds(const TrainingConfig& c) {
  // Computed wide and clamped: six numbers that each fit an int can multiply far past it.
  using Wide = long double;
  // Rests fall only between rounds. The default custom values give 5*10 + 4*30 = 170 per set, then
  // 170*2 + 5 + 1*120 = 465.
  const Wide perSet = Wide(c.rounds) * c.workSeconds + Wide(c.rounds - 1) * c.restSeconds;
  const Wide total = perSet * c.sets + c.prepSeconds + Wide(c.sets - 1) * c.setBreakSeconds;
  constexpr int kMax = std::numeric_limits<int>::max();
  // Clamp before the cast, since converting an out-of-range value to int is undefined.
  if (total >= Wide(kMax)) return kMax;
  if (total <= 0) return 0;
  return int(total);
}

QString formatTime(int seconds) {
  const int s = std::max(seconds, 0);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

int safeInt(const QString& text, int current, int minimum) {
  bool ok = false;
  const int parsed = text.trimmed().toInt(&ok);
  // The minimum also binds the fallback: "abc" with current 0 and minimum 1 gives 1.
  return std::max(ok ? parsed : current, minimum);
}

}  // namespace dorv::training
