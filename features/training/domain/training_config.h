// What one workout of the interval timer is made of: the six numbers of a configuration, the
// difficulty levels, the built-in presets with their texts in each language and sources, and the
// rules that turn a choice (a preset and a difficulty, or the custom plan) into the configuration
// the run engine uses. Constant data and pure functions only.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <map>
#include <optional>

namespace dorv::training {

// Durations in seconds and counts; after normalized() durations are at least 0 and the counts at
// least 1. There is no upper bound.
struct TrainingConfig {
  int prepSeconds = 0;
  int workSeconds = 0;
  int restSeconds = 0;
  int rounds = 1;
  int sets = 1;
  int setBreakSeconds = 0;

  TrainingConfig normalized() const;
  TrainingConfig merge(const struct TrainingConfigPatch& patch) const;
  bool operator==(const TrainingConfig&) const = default;
};

// Overrides of the difficulty levels; an absent field keeps the base value.
struct TrainingConfigPatch {
  std::optional<int> restSeconds;
  std::optional<int> rounds;
  std::optional<int> sets;
  bool operator==(const TrainingConfigPatch&) const = default;
};

enum class TrainingDifficulty { easy, medium, hard };

struct TrainingResearchLink {
  QString title;
  QString url;
  bool operator==(const TrainingResearchLink&) const = default;
};

// A built-in workout; its own texts are Slovak.
struct TrainingPreset {
  QString id;
  QString title;
  QString shortTitle;
  QString description;
  QString quickGuide;
  QString details;
  TrainingConfig config;
  std::map<TrainingDifficulty, TrainingConfigPatch> patches;
  QString workCue;
  QString restCue;
  QString setBreakCue;
  QList<TrainingResearchLink> researchLinks;

  // The base configuration merged with the difficulty's patch (the empty patch when there is none).
  TrainingConfig resolve(TrainingDifficulty difficulty) const;
};

// The eight texts of a preset in one language.
struct PresetLocalizedCopy {
  QString title;
  QString shortTitle;
  QString description;
  QString quickGuide;
  QString details;
  QString workCue;
  QString restCue;
  QString setBreakCue;

  static PresetLocalizedCopy fromPreset(const TrainingPreset& preset);
  bool operator==(const PresetLocalizedCopy&) const = default;
};

// The ten presets in the order of the plan picker.
const QList<TrainingPreset>& trainingPresets();

// Language code ("en", "cs", "pl", "ru", "uk", "fr", "es") -> preset id -> copy. Slovak has no
// table: it, and every language without one, uses the presets' own texts.
const QHash<QString, QHash<QString, PresetLocalizedCopy>>& presetCopiesByLanguage();

inline const QString kCustomPresetId = QStringLiteral("custom");

// The first preset with the id, else the first preset ("warmup").
const TrainingPreset& presetById(const QString& id);

// The preset's texts in the language (a lower-case code), its own texts where there is no table
// for the language or the table lacks the preset.
PresetLocalizedCopy presetCopy(const TrainingPreset& preset, const QString& languageCode);

// The six numbers of the custom plan, in TrainingConfig field order.
using CustomValues = std::array<int, 6>;
inline constexpr CustomValues kDefaultCustomValues{5, 10, 30, 5, 2, 120};
TrainingConfig configOfCustomValues(const CustomValues& values);

// The configuration a choice runs: the custom numbers for the custom plan (its difficulty is not
// used), else the preset resolved for the difficulty; normalized in both cases.
TrainingConfig activeConfig(const QString& presetId, TrainingDifficulty difficulty, const CustomValues& custom);

// The length of the whole workout in seconds, saturating at the largest int instead of overflowing.
int totalSeconds(const TrainingConfig& config);

// "m:ss": negative values count as 0, minutes without leading zeros (0:00, 1:05, 30:45, 60:00).
QString formatTime(int seconds);

// A custom-plan field's text read as a whole number: trimmed, the current value when it is not a
// number that fits, then at least `minimum`.
int safeInt(const QString& text, int current, int minimum);

}  // namespace dorv::training
