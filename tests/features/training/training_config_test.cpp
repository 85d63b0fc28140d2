// The workout choice: normalisation, patches by difficulty, the presets and their texts by
// language, the total length, the time format and the custom plan's number fields.
#include <gtest/gtest.h>

#include <limits>

#include "features/training/domain/training_config.h"

namespace dorv::training {
namespace {

// Renders a config for failure messages in the order of the brace initialisers below: preparation,
// work, rest, rounds, sets, set break.
std::string str(const TrainingConfig& c) {
  // Each arg() fills the lowest marker still open, so the calls must stay in the order of the
  // markers.
  return QStringLiteral("(%1, %2, %3, %4, %5, %6)")
      .arg(c.prepSeconds)
      .arg(c.workSeconds)
      .arg(c.restSeconds)
      .arg(c.rounds)
      .arg(c.sets)
      .arg(c.setBreakSeconds)
      .toStdString();
}

// Durations may be zero but rounds and sets count from one. In the merge case the patch sets rest
// 30 to 0 and rounds 5 to 0, which is then raised to 1; the absent third value keeps the 2 sets,
// and the untouched preparation of -1 still comes out as 0.
TEST(TrainingConfigTest, NormalizedRaisesDurationsToZeroAndCountsToOne) {
  const TrainingConfig c = TrainingConfig{-3, -1, -5, 0, 0, -2}.normalized();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(c, (TrainingConfig{0, 0, 0, 1, 1, 0})) << str(c);
  EXPECT_EQ((TrainingConfig{7, 8, 9, 10, 11, 12}.normalized()), (TrainingConfig{7, 8, 9, 10, 11, 12}));
  // A patch takes only rest, rounds and sets, and the result is normalized.
  EXPECT_EQ((TrainingConfig{-1, 10, 30, 5, 2, 120}.merge({0, 0, std::nullopt})), (TrainingConfig{0, 10, 0, 1, 2, 120}));
}

// Between difficulties only rest, rounds and sets move. For hang-max, easy to medium raises rounds
// from 3 to 5 and sets from 1 to 2; hard shortens the rest to 150 and makes it 6 rounds. The
// warm-up stays the same at all three.
TEST(TrainingConfigTest, PresetsResolveByDifficulty) {
  struct Case {
    const char* id;
    TrainingDifficulty difficulty;
    TrainingConfig expected;
  } cases[] = {
      {"hang-max", TrainingDifficulty::easy, {5, 10, 180, 3, 1, 300}},
      {"hang-max", TrainingDifficulty::medium, {5, 10, 180, 5, 2, 300}},
      {"hang-max", TrainingDifficulty::hard, {5, 10, 150, 6, 2, 300}},
      {"hang-repeaters", TrainingDifficulty::easy, {5, 7, 3, 6, 2, 180}},
      {"hang-repeaters", TrainingDifficulty::hard, {5, 7, 3, 6, 4, 180}},
      {"pull-emom", TrainingDifficulty::hard, {10, 15, 45, 12, 1, 0}},
      {"frenchies", TrainingDifficulty::easy, {5, 45, 240, 2, 1, 0}},
      {"warmup", TrainingDifficulty::easy, {5, 300, 0, 1, 1, 0}},
      {"warmup", TrainingDifficulty::medium, {5, 300, 0, 1, 1, 0}},
      {"warmup", TrainingDifficulty::hard, {5, 300, 0, 1, 1, 0}},
      {"micro-repeaters", TrainingDifficulty::hard, {5, 5, 5, 12, 4, 120}},
  };
  for (const Case& c : cases) {
    // An id misspelt in the table would not fail here by itself: presetById would hand back the
    // warm-up, and the row would show as a mismatch with {5, 300, 0, 1, 1, 0}.
    const TrainingConfig got = presetById(QString::fromLatin1(c.id)).resolve(c.difficulty);
    EXPECT_EQ(got, c.expected) << c.id << " at " << int(c.difficulty) << ": " << str(got);
  }
}

TEST(TrainingConfigTest, TheTenPresetsInPickerOrderAndAnUnknownIdFallsBackToTheWarmUp) {
  QStringList ids;
  for (const TrainingPreset& p : trainingPresets()) ids << p.id;
  // Comparing whole lists pins the order as well as the members, so a preset added or moved must
  // be changed here too.
  EXPECT_EQ(ids, (QStringList{"warmup", "hang-max", "hang-repeaters", "pull-strength", "pull-emom", "frenchies",
                              "micro-repeaters", "asymetric-core", "density-hangs", "custom"}));
  EXPECT_EQ(presetById(QStringLiteral("no-such")).id, QStringLiteral("warmup"));
  EXPECT_EQ(presetById(QStringLiteral("no-such")).title, QStringLiteral("Warm-up (Rozcvička)"));
  for (const TrainingPreset& p : trainingPresets())
    for (const TrainingResearchLink& link : p.researchLinks)
      EXPECT_TRUE(link.url.startsWith(QLatin1String("https://")))
          << p.id.toStdString() << ": " << link.url.toStdString();
  // The loop above passes for a preset without links, so the custom plan's empty list needs its
  // own check.
  EXPECT_TRUE(presetById(QStringLiteral("custom")).researchLinks.isEmpty());
}

// The language code matches in either case ("EN" gives the English title), and a language without
// a table, such as "de", gets the same Slovak title as "sk".
TEST(TrainingConfigTest, TextsFollowTheLanguageWithTheSlovakOnesWhereThereIsNoTable) {
  const TrainingPreset& hang = presetById(QStringLiteral("hang-max"));
  struct Case {
    const char* language;
    const char* title;
  } cases[] = {
      {"en", "Max Hangs (Finger strength)"},  {"EN", "Max Hangs (Finger strength)"}, {"cs", "Max Hangs (Síla prstů)"},
      {"fr", "Max Hangs (Force des doigts)"}, {"sk", "Max Hangs (Sila prstov)"},     {"de", "Max Hangs (Sila prstov)"},
  };
  // The titles hold letters outside Latin-1, such as the "ů" in the Czech one, so they are read as
  // UTF-8, while the codes are plain ASCII.
  for (const Case& c : cases)
    EXPECT_EQ(presetCopy(hang, QString::fromLatin1(c.language)).title, QString::fromUtf8(c.title)) << c.language;
  EXPECT_EQ(presetCopy(presetById(QStringLiteral("asymetric-core")), QStringLiteral("es")).title,
            QStringLiteral("Core Asimétrico (Tensión diagonal)"));
  EXPECT_EQ(presetCopy(presetById(QStringLiteral("warmup")), QStringLiteral("pl")).title,
            QStringLiteral("Rozgrzewka (Warm-up)"));
  // Every table covers every preset with a title and the cues; the warm-up has no set-break cue
  // and the custom plan no details in any language.
  for (const QString& language : presetCopiesByLanguage().keys())
    for (const TrainingPreset& p : trainingPresets()) {
      // Asks the table itself, since a text returned by presetCopy does not tell where it came
      // from.
      ASSERT_TRUE(presetCopiesByLanguage()[language].contains(p.id))
          << language.toStdString() << " " << p.id.toStdString();
      const PresetLocalizedCopy copy = presetCopy(p, language);
      EXPECT_FALSE(copy.title.isEmpty() || copy.workCue.isEmpty() || copy.restCue.isEmpty() ||
                   copy.quickGuide.isEmpty())
          << language.toStdString() << " " << p.id.toStdString();
      // Comparing the two truths checks both directions: the warm-up must have no set-break cue,
      // and each other preset must have one.
      EXPECT_EQ(copy.setBreakCue.isEmpty(), p.id == QLatin1String("warmup"))
          << language.toStdString() << " " << p.id.toStdString();
      EXPECT_EQ(copy.details.isEmpty(), p.id == QLatin1String("custom"))
          << language.toStdString() << " " << p.id.toStdString();
      if (p.id == QLatin1String("frenchies")) {
        EXPECT_EQ(copy.title, QStringLiteral("Frenchies"));
      }
    }
}

// The custom values are still normalized: 0 rounds become 1, while the preparation of 0 stays.
TEST(TrainingConfigTest, TheCustomPlanIgnoresTheDifficulty) {
  const CustomValues custom{0, 20, 5, 0, 3, 60};
  for (TrainingDifficulty d : {TrainingDifficulty::easy, TrainingDifficulty::medium, TrainingDifficulty::hard})
    EXPECT_EQ(activeConfig(kCustomPresetId, d, custom), (TrainingConfig{0, 20, 5, 1, 3, 60}));
  // With a built-in preset's id the custom values are passed but have no effect.
  EXPECT_EQ(activeConfig(QStringLiteral("hang-max"), TrainingDifficulty::easy, custom),
            (TrainingConfig{5, 10, 180, 3, 1, 300}));
}

// Rest falls only between rounds and the set break only between sets. For {5, 10, 180, 5, 2, 300}
// a set lasts 5 * 10 + 4 * 180 = 770, so the total is 5 + 2 * 770 + 300 = 1845. In the last row
// preparation and a single break already add up to 4,000,000,000, beyond a 32-bit int.
TEST(TrainingConfigTest, TotalLengthAndItsSaturation) {
  struct Case {
    TrainingConfig config;
    int total;
  } cases[] = {
      {{5, 10, 180, 5, 2, 300}, 1845},
      {{5, 300, 0, 1, 1, 0}, 305},
      {{0, 10, 0, 3, 2, 0}, 60},
      {{0, 0, 0, 1, 1, 0}, 0},
      // Numbers that each fit but whose product does not: the length stays the largest number.
      {{0, 2'000'000'000, 2'000'000'000, 2'000'000'000, 2'000'000'000, 0}, std::numeric_limits<int>::max()},
      {{2'000'000'000, 0, 0, 1, 2, 2'000'000'000}, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(totalSeconds(c.config), c.total) << str(c.config);
}

TEST(TrainingConfigTest, TimesAndNumberFields) {
  // Minutes are not carried into hours, so 3600 reads "60:00"; seconds are padded to two digits,
  // and a negative time shows as zero.
  struct Time {
    int seconds;
    const char* shown;
  } times[] = {{-5, "0:00"}, {0, "0:00"}, {65, "1:05"}, {1845, "30:45"}, {3600, "60:00"}};
  for (const Time& t : times) EXPECT_EQ(formatTime(t.seconds), QString::fromLatin1(t.shown)) << t.seconds;
  // Text that is no number, or one too large for an int, keeps the current value: "99999999999"
  // gives 9 and is not cut to the largest int. A number that parses but lies below the minimum is
  // raised to it, so "0" with minimum 1 gives 1, not the current 5.
  struct Field {
    const char* text;
    int current;
    int minimum;
    int expected;
  } fields[] = {
      {" 12 ", 5, 0, 12},
      {"", 5, 0, 5},
      {"abc", 7, 1, 7},
      {"0", 5, 1, 1},
      {"-4", 5, 0, 0},
      {"99999999999", 9, 0, 9},
      {"2147483647", 1, 1, 2147483647},
  };
  for (const Field& f : fields)
    EXPECT_EQ(safeInt(QString::fromLatin1(f.text), f.current, f.minimum), f.expected) << '"' << f.text << '"';
}

}  // namespace
}  // namespace dorv::training
